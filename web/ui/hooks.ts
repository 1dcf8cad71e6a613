// Haptic and reduced-motion hooks and the settings opener.
// Exports: useHaptic, HapticSettingsProvider, useReducedMotion, openAppSettings.
import { createContext, useContext, useEffect, useMemo, useState } from 'react';
import { AccessibilityInfo, Linking } from 'react-native';

import { infoAlert } from './alerts';

type Strength = 'light' | 'medium' | 'heavy';
const VIBRATION_MS: Record<Strength, number> = { light: 40, medium: 50, heavy: 60 };

function impact(strength: Strength = 'light'): void {
  try {
    const n = typeof navigator === 'undefined' ? undefined : (navigator as Navigator & { vibrate?: (ms: number) => boolean });
    if (n && typeof n.vibrate === 'function') n.vibrate(VIBRATION_MS[strength]);
  } catch {
    // no vibration here (the desktop web view has none)
  }
}

/** Which haptics are on. The preferences provider hands its values in, so ui/ reads no store. */
export interface HapticSettings {
  hapticKeypress: boolean;
  hapticDialpad: boolean;
  hapticCallControl: boolean;
}
// Outside the provider (the error fallback), the defaults of the preferences.
const HapticSettingsContext = createContext<HapticSettings>({ hapticKeypress: true, hapticDialpad: true, hapticCallControl: true });
export const HapticSettingsProvider = HapticSettingsContext.Provider;

export function useHaptic() {
  const { hapticKeypress, hapticDialpad, hapticCallControl } = useContext(HapticSettingsContext);
  return useMemo(
    () => ({
      ui: (s?: Strength) => (hapticKeypress ? impact(s) : undefined),
      dialpad: (s?: Strength) => (hapticDialpad ? impact(s) : undefined),
      callControl: (s?: Strength) => (hapticCallControl ? impact(s) : undefined),
    }),
    [hapticKeypress, hapticDialpad, hapticCallControl],
  );
}

export function useReducedMotion(): boolean {
  const [reduced, setReduced] = useState(false);
  useEffect(() => {
    let alive = true;
    AccessibilityInfo.isReduceMotionEnabled()
      .then((v) => alive && setReduced(!!v))
      .catch(() => undefined);
    const sub = AccessibilityInfo.addEventListener?.('reduceMotionChanged', (v: boolean) => setReduced(!!v));
    return () => {
      alive = false;
      sub?.remove?.();
    };
  }, []);
  return reduced;
}

export async function openAppSettings(): Promise<void> {
  try {
    await Linking.openSettings();
  } catch {
    infoAlert('Settings unavailable', 'Please open the Settings app manually to change permissions.');
  }
}
