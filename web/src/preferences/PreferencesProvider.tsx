// PreferencesProvider loads @orvik_preferences once, keeps it in memory and writes the whole
// document after every change; account values are switched per AccountScope.
import AsyncStorage from '@react-native-async-storage/async-storage';
import React, { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';

import { HapticSettingsProvider } from '../../ui/hooks';
import { addBreadcrumb } from '../telemetry/breadcrumbs';
import { setAudioPreferenceSnapshot } from './audioSnapshot';
import {
  applyAccountScope,
  DEFAULT_PREFERENCES,
  normalizeBlockedNumber,
  Preferences,
  PREFERENCES_STORAGE_KEY,
  stripRetiredPreferenceKeys,
  validatePreferences,
  wipeAccountScopedData,
} from './model';

export interface PreferencesContextValue {
  preferences: Preferences;
  isLoaded: boolean;
  setPreference: (key: string, value: unknown) => void;
  toggleFavorite: (number: string) => void;
  isFavorite: (number: string) => boolean;
  toggleMutedConversation: (id: string) => void;
  isMuted: (id: string) => boolean;
  toggleBlockedNumber: (number: string) => void;
  setBlockedNumber: (number: string, blocked: boolean) => void;
  isBlocked: (number: string) => boolean;
  setAccountScope: (scope: string | null) => void;
  clearAccountData: () => void;
}

let writeChain: Promise<void> = Promise.resolve();

/** Writes the whole document on the next turn; writes are queued in order. */
export function persistPreferences(doc: Preferences): Promise<void> {
  writeChain = writeChain
    .then(() => new Promise<void>((resolve) => setTimeout(resolve, 0)))
    .then(() => AsyncStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify(doc)))
    .catch((e: unknown) => {
      const name = e instanceof Error ? e.name : typeof e;
      addBreadcrumb('preferences', `persist failed: ${name}`, undefined, 'warning');
    });
  return writeChain;
}

/** Resolves once every queued write has finished (tests). */
export function __waitForPreferenceWrites(): Promise<void> {
  return writeChain;
}

const noop = () => undefined;
const no = () => false;

const fallback: PreferencesContextValue = {
  preferences: DEFAULT_PREFERENCES,
  isLoaded: false,
  setPreference: noop,
  toggleFavorite: noop,
  isFavorite: no,
  toggleMutedConversation: noop,
  isMuted: no,
  toggleBlockedNumber: noop,
  setBlockedNumber: noop,
  isBlocked: no,
  setAccountScope: noop,
  clearAccountData: noop,
};

const PreferencesContext = createContext<PreferencesContextValue>(fallback);

function toggled(list: string[], item: string): string[] {
  return list.includes(item) ? list.filter((x) => x !== item) : [...list, item];
}

export function PreferencesProvider({ children }: { children: React.ReactNode }) {
  const [preferences, setPreferences] = useState<Preferences>(DEFAULT_PREFERENCES);
  const [isLoaded, setLoaded] = useState(false);
  const docRef = useRef(preferences);
  docRef.current = preferences;

  useEffect(() => {
    let alive = true;
    (async () => {
      try {
        const raw = await AsyncStorage.getItem(PREFERENCES_STORAGE_KEY);
        if (raw != null && alive) {
          let parsed: unknown;
          try {
            parsed = JSON.parse(raw);
          } catch {
            parsed = undefined;
          }
          if (parsed !== undefined) {
            const { cleaned, stripped } = stripRetiredPreferenceKeys(parsed);
            const { valid, repaired } = validatePreferences(cleaned);
            if (repaired) addBreadcrumb('preferences', 'stored values of the wrong shape dropped', undefined, 'warning');
            const doc = { ...DEFAULT_PREFERENCES, ...valid } as Preferences;
            docRef.current = doc;
            setPreferences(doc);
            if (stripped || repaired) void persistPreferences(valid as Preferences);
          }
        }
      } catch {
        // unreadable storage: the defaults stand
      } finally {
        if (alive) setLoaded(true);
      }
    })();
    return () => {
      alive = false;
    };
  }, []);

  // Each change derives from the latest document and writes the whole of it.
  const update = useCallback((change: (doc: Preferences) => Preferences) => {
    const prev = docRef.current;
    const next = change(prev);
    if (next === prev) return;
    docRef.current = next;
    setPreferences(next);
    void persistPreferences(next);
  }, []);

  const { preferredInputDeviceId, preferredOutputDeviceId } = preferences;
  useEffect(() => {
    setAudioPreferenceSnapshot(preferredInputDeviceId, preferredOutputDeviceId);
  }, [preferredInputDeviceId, preferredOutputDeviceId]);

  const value = useMemo<PreferencesContextValue>(() => {
    const blocked = (n: string) => {
      const d = normalizeBlockedNumber(n);
      return d.length > 0 && preferences.blockedRemoteNumbers.includes(d);
    };
    return {
      preferences,
      isLoaded,
      setPreference: (key, v) => update((d) => ({ ...d, [key]: v })),
      toggleFavorite: (n) => update((d) => ({ ...d, favorites: toggled(d.favorites, n) })),
      isFavorite: (n) => preferences.favorites.includes(n),
      toggleMutedConversation: (id) => update((d) => ({ ...d, mutedConversationIds: toggled(d.mutedConversationIds, id) })),
      isMuted: (id) => preferences.mutedConversationIds.includes(id),
      toggleBlockedNumber: (n) => {
        const digits = normalizeBlockedNumber(n);
        if (!digits) return;
        update((d) => ({ ...d, blockedRemoteNumbers: toggled(d.blockedRemoteNumbers, digits) }));
      },
      setBlockedNumber: (n, on) => {
        const digits = normalizeBlockedNumber(n);
        if (!digits) return;
        update((d) => {
          if (d.blockedRemoteNumbers.includes(digits) === on) return d;
          const list = on ? [...d.blockedRemoteNumbers, digits] : d.blockedRemoteNumbers.filter((x) => x !== digits);
          return { ...d, blockedRemoteNumbers: list };
        });
      },
      isBlocked: blocked,
      setAccountScope: (scope) => update((d) => applyAccountScope(d, scope)),
      clearAccountData: () => update((d) => wipeAccountScopedData(d)),
    };
  }, [preferences, isLoaded, update]);

  const { hapticKeypress, hapticDialpad, hapticCallControl } = preferences;
  const haptics = useMemo(() => ({ hapticKeypress, hapticDialpad, hapticCallControl }), [hapticKeypress, hapticDialpad, hapticCallControl]);
  return (
    <PreferencesContext.Provider value={value}>
      <HapticSettingsProvider value={haptics}>{children}</HapticSettingsProvider>
    </PreferencesContext.Provider>
  );
}

export function usePreferences(): PreferencesContextValue {
  return useContext(PreferencesContext);
}
