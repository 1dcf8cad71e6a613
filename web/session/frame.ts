// The neighbouring modules the session layer depends on (platform test, shell
// bridge, alerts, preferences, telemetry, build configuration), gathered
// here so unit tests can replace the whole boundary with one jest.mock.
export { isDesktopShell } from '../desktop/platform';
export { invokeShell as shellInvoke, requestPermission, useAppVersion } from '../desktop/shell';
export { infoAlert } from '../ui/alerts';
export { usePreferences } from '../src/preferences';
export { identifyForTelemetry, traceLaunch } from '../src/telemetry';
export { buildConfig } from '../src/config/buildConfig';
