import AsyncStorage from '@react-native-async-storage/async-storage';
import React from 'react';
import { act } from 'react';

import { useHaptic } from '../../ui/hooks';
import { renderDom } from '../../ui/testing/testDom';
import { getPreferredInputDeviceId } from './audioSnapshot';
import { PREFERENCES_STORAGE_KEY } from './model';
import { __waitForPreferenceWrites, PreferencesContextValue, PreferencesProvider, usePreferences } from './PreferencesProvider';

let ctx: PreferencesContextValue;
let haptic: ReturnType<typeof useHaptic>;
function Probe() {
  ctx = usePreferences();
  haptic = useHaptic();
  return null;
}

const stored = async () => JSON.parse((await AsyncStorage.getItem(PREFERENCES_STORAGE_KEY)) ?? 'null');
// Lets the load finish and every queued write land.
const settle = () =>
  act(async () => {
    // the load is a real event: turns of the timer queue until it lands, with a bound for a hang
    for (let turn = 0; turn < 1000 && !ctx?.isLoaded; turn++) await new Promise((r) => setTimeout(r, 0));
    await __waitForPreferenceWrites();
    await new Promise((r) => setTimeout(r, 0));
    await __waitForPreferenceWrites();
  });

async function mount(initial?: unknown) {
  await AsyncStorage.clear();
  if (initial !== undefined)
    await AsyncStorage.setItem(PREFERENCES_STORAGE_KEY, typeof initial === 'string' ? initial : JSON.stringify(initial));
  const view = await renderDom(
    <PreferencesProvider>
      <Probe />
    </PreferencesProvider>,
  );
  await settle();
  return view;
}

it('loads a stored document without the retired key and writes it back without it', async () => {
  const view = await mount({ backgroundConnection: true, favorites: ['1001'], preferredInputDeviceId: 'mic-2' });
  expect(ctx.isLoaded).toBe(true);
  expect(ctx.preferences.favorites).toEqual(['1001']);
  expect('backgroundConnection' in ctx.preferences).toBe(false);
  expect(await stored()).toEqual({ favorites: ['1001'], preferredInputDeviceId: 'mic-2' });
  expect(getPreferredInputDeviceId()).toBe('mic-2');
  view.unmount();
});

it('an unreadable document leaves the defaults and still finishes loading', async () => {
  const view = await mount('{not json');
  expect(ctx.isLoaded).toBe(true);
  expect(ctx.preferences.hapticDialpad).toBe(true);
  view.unmount();
});

it("the design system's haptics follow the stored switches and their changes", async () => {
  const vibrate = jest.fn(() => true);
  Object.defineProperty(navigator, 'vibrate', { value: vibrate, configurable: true });
  try {
    const view = await mount({ hapticKeypress: false });
    haptic.ui();
    haptic.dialpad();
    expect(vibrate.mock.calls).toEqual([[40]]); // the dialpad's, not the keypress's
    act(() => ctx.setPreference('hapticKeypress', true));
    haptic.ui();
    expect(vibrate).toHaveBeenCalledTimes(2);
    view.unmount();
  } finally {
    delete (navigator as { vibrate?: unknown }).vibrate;
  }
});

it('every change writes the whole document; the later of two quick writes carries both', async () => {
  const view = await mount();
  act(() => {
    ctx.setPreference('toneDialpad', true);
    ctx.toggleFavorite('1002');
  });
  await settle();
  expect(await stored()).toMatchObject({ toneDialpad: true, favorites: ['1002'], hapticDialpad: true });
  view.unmount();
});

describe('blocked numbers', () => {
  it('matches on digits alone; an input with no digits is never blocked', async () => {
    const view = await mount();
    act(() => ctx.toggleBlockedNumber('(555) 123-4567'));
    await settle();
    expect(ctx.preferences.blockedRemoteNumbers).toEqual(['5551234567']);
    expect(ctx.isBlocked('555.123.4567')).toBe(true);
    expect(ctx.isBlocked('+1 555 123 4567')).toBe(false);
    act(() => ctx.toggleBlockedNumber('anonymous'));
    expect(ctx.isBlocked('')).toBe(false);
    expect(ctx.preferences.blockedRemoteNumbers).toEqual(['5551234567']);
    view.unmount();
  });

  it('setBlockedNumber with the state already stored writes nothing', async () => {
    const view = await mount({ blockedRemoteNumbers: ['5551234567'] });
    const spy = jest.spyOn(AsyncStorage, 'setItem');
    spy.mockClear();
    act(() => ctx.setBlockedNumber('555-123-4567', true));
    await settle();
    expect(spy).not.toHaveBeenCalled();
    act(() => ctx.setBlockedNumber('555-123-4567', false));
    await settle();
    expect(spy).toHaveBeenCalledTimes(1);
    expect(ctx.preferences.blockedRemoteNumbers).toEqual([]);
    view.unmount();
  });
});

it('scope changes persist; clearAccountData drops every slice', async () => {
  const view = await mount({ favorites: ['1001'] });
  act(() => ctx.setAccountScope('a:org'));
  await settle();
  expect(await stored()).toMatchObject({ accountScopeKey: 'a:org', favorites: ['1001'] });
  act(() => ctx.clearAccountData());
  await settle();
  expect(await stored()).toMatchObject({ accountScopeKey: null, accountScopes: {}, favorites: [] });
  view.unmount();
});

describe('a stored value of the wrong shape falls back to its default and is not kept', () => {
  it.each([
    ['favorites not a list', { favorites: { a: 1 }, toneDialpad: true }, { toneDialpad: true }],
    ['favorites with a non-text entry', { favorites: ['1001', 7] }, {}],
    ['muted conversations as text', { mutedConversationIds: 'c1' }, {}],
    ['blocked numbers null', { blockedRemoteNumbers: null, lastDialedNumber: '555' }, { lastDialedNumber: '555' }],
    ['a switch given as text', { hapticDialpad: 'yes', doNotDisturb: 1 }, {}],
    ['lock timeout not a number', { appLockTimeoutSec: '300' }, {}],
    ['scopes not an object', { accountScopes: [1, 2], accountScopeKey: 'org:u1' }, { accountScopeKey: 'org:u1' }],
    [
      'a bad value inside an account slice',
      { accountScopes: { 'org:u1': { favorites: 'x', doNotDisturb: true }, 'org:u2': 'junk' } },
      { accountScopes: { 'org:u1': { doNotDisturb: true } } },
    ],
  ])('%s', async (_name, doc, kept) => {
    const view = await mount(doc);
    expect(ctx.isLoaded).toBe(true);
    const p = ctx.preferences;
    expect([p.favorites, p.mutedConversationIds, p.blockedRemoteNumbers].every(Array.isArray)).toBe(true);
    expect(typeof p.hapticDialpad).toBe('boolean');
    expect(typeof p.appLockTimeoutSec).toBe('number');
    expect(ctx.isFavorite('1001')).toBe(false);
    expect(await stored()).toEqual(kept);
    view.unmount();
  });
});
