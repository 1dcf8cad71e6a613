// The settings layer's one way into neighbouring modules (session, preferences, telephony, alerts,
// telemetry). Keeping every outside import here lets unit tests replace the boundary in one place.
export { request, OrvikApiError, TransportFailure, userFacingErrorMessage, type ApiEnvelope } from '../session/request';
export { getToken } from '../session/tokenStorage';
export { jwtIdentityClaims } from '../session/identity';
export { accountScopeOf, orgIdOf } from '../session/accountScope';
export { onAppStateChange } from '../session/appState';
export { useAuth, type SessionUser } from '../session/AuthProvider';
export { usePreferences } from '../src/preferences';
export { addBreadcrumb } from '../src/telemetry';
export { infoAlert, confirmAlert } from '../ui/alerts';
export { formatPhone } from '../ui/format';
export { useSip, isPreInviteAnswered } from '../telephony';
export { useCallKit } from '../mobile/CallKitProvider';
export { ReliabilityBanner } from '../mobile/reliability';
