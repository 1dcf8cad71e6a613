// The navigators draw their own scene and card backgrounds from the navigation theme; without one
// they paint the library's light grey under every screen in every appearance. This hands them the
// active palette.
import { DarkTheme, DefaultTheme, ThemeProvider as NavigationThemeProvider, type Theme } from '@react-navigation/native';
import React, { useMemo } from 'react';

import { useTheme, type ResolvedScheme } from '../ui/ThemeProvider';
import { brand, semantic, type Palette } from '../ui/tokens';

export function navigationThemeFor(c: Palette, scheme: ResolvedScheme): Theme {
  const base = scheme === 'light' ? DefaultTheme : DarkTheme;
  return {
    ...base,
    dark: scheme !== 'light',
    colors: {
      primary: brand.coral,
      background: c.bg.page,
      card: c.bg.nav,
      text: c.text.primary,
      border: c.border.default,
      notification: semantic.error,
    },
  };
}

export function NavigationTheme({ children }: { children: React.ReactNode }) {
  const { colors, resolvedScheme } = useTheme();
  const value = useMemo(() => navigationThemeFor(colors, resolvedScheme), [colors, resolvedScheme]);
  return <NavigationThemeProvider value={value}>{children}</NavigationThemeProvider>;
}
