// Theme mode ('system' | 'dark' | 'light' | 'oled') stored under @orvik_theme_mode, and the
// active palette.
import AsyncStorage from '@react-native-async-storage/async-storage';
import React, { createContext, useCallback, useContext, useEffect, useMemo, useState } from 'react';
import { useColorScheme } from 'react-native';

import { darkColors, lightColors, oledColors, Palette, theme, Theme } from './tokens';

export type ThemeMode = 'system' | 'dark' | 'light' | 'oled';
export type ResolvedScheme = 'dark' | 'light' | 'oled';

export interface ThemeContextValue {
  theme: Theme;
  colors: Palette;
  mode: ThemeMode;
  setMode: (mode: ThemeMode) => void;
  resolvedScheme: ResolvedScheme;
}

export const THEME_MODE_KEY = '@orvik_theme_mode';
const MODES: readonly ThemeMode[] = ['system', 'dark', 'light', 'oled'];

export function resolveScheme(mode: ThemeMode, system: string | null | undefined): ResolvedScheme {
  if (mode === 'oled') return 'oled';
  if (mode === 'system') return system === 'light' ? 'light' : 'dark';
  return mode;
}

export function paletteFor(scheme: ResolvedScheme): Palette {
  return scheme === 'oled' ? oledColors : scheme === 'light' ? lightColors : darkColors;
}

const fallback: ThemeContextValue = {
  theme,
  colors: darkColors,
  mode: 'system',
  setMode: () => undefined,
  resolvedScheme: 'dark',
};

const ThemeContext = createContext<ThemeContextValue>(fallback);

export function ThemeProvider({ children }: { children: React.ReactNode }) {
  const system = useColorScheme();
  const [mode, setModeState] = useState<ThemeMode>('system');

  useEffect(() => {
    let alive = true;
    AsyncStorage.getItem(THEME_MODE_KEY)
      .then((stored) => {
        if (alive && stored && (MODES as readonly string[]).includes(stored)) setModeState(stored as ThemeMode);
      })
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, []);

  const setMode = useCallback((next: ThemeMode) => {
    setModeState(next);
    AsyncStorage.setItem(THEME_MODE_KEY, next).catch(() => undefined);
  }, []);

  const value = useMemo<ThemeContextValue>(() => {
    const resolvedScheme = resolveScheme(mode, system);
    return { theme, colors: paletteFor(resolvedScheme), mode, setMode, resolvedScheme };
  }, [mode, system, setMode]);

  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  return useContext(ThemeContext);
}

export function useColors(): Palette {
  return useContext(ThemeContext).colors;
}
