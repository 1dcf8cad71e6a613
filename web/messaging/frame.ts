// The messaging layer's one way into neighbouring modules (session, preferences, shell bridge, ui).
// Keeping every outside import here lets unit tests replace the boundary in one place.
export { request, OrvikApiError, isRequestTimeout, isReportSuppressed, toWebFile } from '../session/request';
export { useAuth } from '../session/AuthProvider';
export { useSocket, recordSocketEvent } from '../session/SocketProvider';
export { accountScopeOf, readAccountScoped, writeAccountScoped } from '../session/accountScope';
export { report, breadcrumb } from '../session/telemetry';
export { usePreferences } from '../src/preferences';
export { buildQuorvelUrl } from '../src/services/notificationRouter';
export { isDesktopShell } from '../desktop/platform';
export { usePopOutClearance } from '../desktop/DesktopShell';
export { invokeShell } from '../desktop/shell';
