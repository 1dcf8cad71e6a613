// The telephony layer's one way into neighbouring modules (frame, session, preferences, shell bridge).
// Keeping every outside import here lets unit tests replace the boundary in one place.
export { isDesktopShell, isDesktopClass, describeSipPlatform } from '../desktop/platform';
export { notify, closeNotification, focusMainWindow } from '../desktop/shell';
export { infoAlert, confirmAlert } from '../ui/alerts';
export { openInCallScreenOnce } from '../ui/frame/inCallNavigator';
export { openAppSettings, useHaptic } from '../ui/hooks';
export { usePreferences } from '../src/preferences';
export type { Preferences } from '../src/preferences';
export { getPreferredInputDeviceId, getPreferredOutputDeviceId, subscribeAudioPreferences } from '../src/preferences/audioSnapshot';
export { buildConfig } from '../src/config/buildConfig';
export { configuredRuntimeVersion } from '../src/config/runtimeVersion';
export { registerTelemetryHooks } from '../src/telemetry/hooks';
export { pbxApi, authApi, OrvikApiError } from '../session/request';
export { getInboundEndRejectOptions } from '../session/declineCapability';
export { resolveSipAuthInputs } from '../session/bootIdentity';
export { currentAppState, onAppStateChange } from '../session/appState';
export { useAuth } from '../session/AuthProvider';
export { registerCallActiveCheck } from '../src/services/notificationRouter';
export { hasBufferedCall, readBufferedCall } from '../src/services/pushCallBuffer';
export { fetchNetState, onNetStateChange } from '../desktop/connectivity';
