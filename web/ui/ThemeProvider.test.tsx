import AsyncStorage from '@react-native-async-storage/async-storage';
import { act, render, waitFor } from '@testing-library/react-native';
import React from 'react';
import { Appearance } from 'react-native';

import { THEME_MODE_KEY, ThemeContextValue, ThemeProvider, useTheme } from './ThemeProvider';

let seen: ThemeContextValue;
function Probe() {
  seen = useTheme();
  return null;
}

async function mount(system: 'light' | 'dark' | null, stored?: string) {
  jest.spyOn(Appearance, 'getColorScheme').mockReturnValue(system);
  await AsyncStorage.clear();
  if (stored !== undefined) await AsyncStorage.setItem(THEME_MODE_KEY, stored);
  render(
    <ThemeProvider>
      <Probe />
    </ThemeProvider>,
  );
  await act(async () => undefined);
}

afterEach(() => jest.restoreAllMocks());

it.each([
  ['light', undefined, 'system', 'light', '#F5F1EC'],
  [null, undefined, 'system', 'dark', '#21262E'],
  ['light', 'oled', 'oled', 'oled', '#000000'],
  ['dark', 'light', 'light', 'light', '#F5F1EC'],
  ['light', 'sepia', 'system', 'light', '#F5F1EC'],
] as const)('system %s, stored %s → mode %s, scheme %s', async (system, stored, mode, scheme, page) => {
  await mount(system, stored);
  await waitFor(() => expect(seen.mode).toBe(mode));
  expect(seen.resolvedScheme).toBe(scheme);
  expect(seen.colors.bg.page).toBe(page);
});

it('setMode applies at once and is stored', async () => {
  await mount('light');
  act(() => seen.setMode('oled'));
  expect(seen.resolvedScheme).toBe('oled');
  await waitFor(async () => expect(await AsyncStorage.getItem(THEME_MODE_KEY)).toBe('oled'));
});

it('outside a provider answers the dark defaults', () => {
  render(<Probe />);
  expect(seen).toMatchObject({ mode: 'system', resolvedScheme: 'dark' });
  expect(seen.colors.bg.nav).toBe('#1A1E26');
});
