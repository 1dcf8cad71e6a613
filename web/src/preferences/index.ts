// Preferences store. Exports: PreferencesProvider, usePreferences, PreferencesContextValue,
// persistPreferences, Preferences, AccountValues, DEFAULT_PREFERENCES, PREFERENCES_STORAGE_KEY,
// ACCOUNT_SCOPED_KEYS, LEGACY_SCOPE_KEY, RETIRED_PREFERENCE_KEYS, normalizeBlockedNumber,
// stripRetiredPreferenceKeys, applyAccountScope, wipeAccountScopedData,
// setAudioPreferenceSnapshot, getPreferredInputDeviceId, getPreferredOutputDeviceId,
// subscribeAudioPreferences.
export * from './model';
export * from './audioSnapshot';
export { PreferencesProvider, usePreferences, persistPreferences } from './PreferencesProvider';
export type { PreferencesContextValue } from './PreferencesProvider';
