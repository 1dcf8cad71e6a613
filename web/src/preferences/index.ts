// Preferences store.
export * from './model';
export * from './audioSnapshot';
export { PreferencesProvider, usePreferences, persistPreferences } from './PreferencesProvider';
export type { PreferencesContextValue } from './PreferencesProvider';
