// Haptic and reduced-motion hooks and the settings opener.
import { createContext, useContext, useEffect, useMemo, useState } from 'react';
import { AccessibilityInfo, Linking, Platform } from 'react-native';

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

// On the web the system's preference is read from the media query itself. The library's web listener
// table is keyed by the handler's source text, so two mounted readers (every one of them this hook) take
// one entry: removing the one removes the other's listener, and the first stays on the query for the
// rest of the page's life, with the screen it belonged to.
let reducedMotionQuery: MediaQueryList | null | undefined;
function reducedMotionMedia(): MediaQueryList | null {
  if (reducedMotionQuery === undefined) {
    reducedMotionQuery =
      Platform.OS === 'web' && typeof window !== 'undefined' && typeof window.matchMedia === 'function'
        ? window.matchMedia('(prefers-reduced-motion: reduce)')
        : null;
  }
  return reducedMotionQuery;
}

export function useReducedMotion(): boolean {
  const [reduced, setReduced] = useState(() => reducedMotionMedia()?.matches ?? false);
  useEffect(() => {
    const media = reducedMotionMedia();
    if (media) {
      const onChange = (e: MediaQueryListEvent) => setReduced(e.matches);
      setReduced(media.matches);
      media.addEventListener('change', onChange);
      return () => media.removeEventListener('change', onChange);
    }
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
