// The runtime version of the front end's build configuration (app.json's "runtimeVersion"), the one
// source every screen and the SIP user agent read it from.
import Constants from 'expo-constants';

export function configuredRuntimeVersion(): string | null {
  const v: unknown = Constants.expoConfig?.runtimeVersion;
  return typeof v === 'string' && v ? v : null;
}
