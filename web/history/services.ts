// The history module's way into the session, telephony and preferences providers. Keeping these
// imports in one place lets screen tests replace the boundary at once.
export { request, OrvikApiError, TransportFailure, shouldRetryQuery, isRequestTimeout } from '../session/request';
export { useAuth } from '../session/AuthProvider';
export { accountScopeOf, orgIdOf, readAccountScoped, writeAccountScoped, type AccountScope } from '../session/accountScope';
export { useContactLookup } from '../telephony/directory/directory';
export { useSip, useMakeCallWithGuards } from '../telephony';
export { setPlaybackAudioMode } from '../telephony/media/callAudio';
export { usePreferences } from '../src/preferences';
