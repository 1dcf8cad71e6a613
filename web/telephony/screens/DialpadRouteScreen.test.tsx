import AsyncStorage from '@react-native-async-storage/async-storage';
import React, { act } from 'react';

import * as alerts from '../../ui/alerts';
import { requestMicPermission } from '../media/callAudio';
import type { SipStatus } from '../types';
import { DialpadRouteScreen } from './DialpadRouteScreen';
import { click, flush, key, renderDom } from '../testing/screenSupport';

const mockRouter = { push: jest.fn(), setParams: jest.fn(), replace: jest.fn(), back: jest.fn() };
let mockParams: Record<string, string | undefined> = {};
jest.mock('lucide-react-native', () => require('../testing/lucideStub'));
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('expo-router', () => {
  const { useEffect } = jest.requireActual('react');
  return {
    get router() {
      return mockRouter;
    },
    useLocalSearchParams: () => mockParams,
    useFocusEffect: (cb: () => void | (() => void)) => useEffect(cb, [cb]),
  };
});

const mockSip = {
  sipStatus: 'registered' as SipStatus,
  makeCall: jest.fn(async (_n: string) => undefined),
  prepareCall: jest.fn(),
  isOtherTabActive: false,
  takeOverRegistration: jest.fn(),
  retryConnection: jest.fn(async () => undefined),
};
jest.mock('../SipProvider', () => ({
  useSipFields: (...keys: string[]) => Object.fromEntries(keys.map((k) => [k, (mockSip as Record<string, unknown>)[k]])),
}));
jest.mock('../media/callAudio', () => ({
  requestMicPermission: jest.fn(async () => true),
  setPlaybackAudioMode: jest.fn(async () => undefined),
  showMicBlockedAlert: jest.fn(),
}));
jest.mock('./parts/soundClips', () => ({ loadClips: async () => new Map(), dtmfClipName: () => null }));
jest.mock('../line/tabLeader', () => ({ promptUseHereIfOtherTab: () => false }));
jest.mock('../../desktop/platform', () => ({
  ...jest.requireActual('../../desktop/platform'),
  isDesktopShell: () => true,
  isDesktopClass: () => true,
}));
jest.mock('../frame', () => ({
  ...jest.requireActual('../frame'),
  isDesktopShell: () => true,
  isDesktopClass: () => true,
}));

// the real dialogs: the keyboard tests must meet what the user meets
const dialogText = () => document.getElementById(alerts.DIALOG_HOST_ID)?.textContent ?? '';
const dialogButton = (label: string) =>
  [...(document.getElementById(alerts.DIALOG_HOST_ID)?.querySelectorAll('button') ?? [])].find((b) => b.textContent === label) ?? null;
afterEach(() => document.getElementById(alerts.DIALOG_HOST_ID)?.replaceChildren());

const display = (r: { byTestId: (id: string) => HTMLElement | null }) => r.byTestId('dialpad-display')?.textContent;

beforeEach(async () => {
  jest.clearAllMocks();
  mockParams = {};
  mockSip.sipStatus = 'registered';
  await AsyncStorage.clear();
  await AsyncStorage.setItem('@orvik_preferences', JSON.stringify({ lastDialedNumber: '1002', hapticDialpad: false }));
});

describe('dialpad route', () => {
  it('types from keys and the keyboard, turns a held or typed 0 into "+", and ignores text fields and shortcuts', async () => {
    const r = await renderDom(<DialpadRouteScreen />);
    await click(r.byTestId('dialpad-key-5'));
    await key('5');
    await key('+');
    expect(display(r)).toBe('55+');
    // a registered line readies the call's connection once a typed number has been drawn
    await act(async () => {
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    });
    expect(mockSip.prepareCall).toHaveBeenCalled();
    await key('1', document.body, { metaKey: true });
    const input = document.createElement('input');
    document.body.appendChild(input);
    await key('2', input);
    expect(display(r)).toBe('55+');
    await key('Backspace');
    expect(display(r)).toBe('55');
    await key('Escape');
    expect(display(r)).toBe('\u2014');
    input.remove();
    await r.unmount();
  });

  it('fills the last dialled number on the first Enter and calls it on the second', async () => {
    const r = await renderDom(<DialpadRouteScreen />);
    expect(r.byTestId('dialpad-action')?.getAttribute('aria-label')).toBe('Redial last number');
    await key('Enter');
    expect(display(r)).toBe('1002');
    expect(mockSip.makeCall).not.toHaveBeenCalled();
    await key('Enter');
    expect(mockSip.makeCall).toHaveBeenCalledWith('1002');
    expect(mockRouter.push).toHaveBeenCalledWith('/in-call');
    expect(display(r)).toBe('\u2014');
    const stored = JSON.parse((await AsyncStorage.getItem('@orvik_preferences'))!);
    expect(stored.lastDialedNumber).toBe('1002');
    await r.unmount();
  });

  it("Enter and Space on a focused key are that key's own press: it types its digit and nothing dials", async () => {
    const r = await renderDom(<DialpadRouteScreen />);
    // what the browser does with a focused button: the key goes down, and unless a handler took
    // it, the button is clicked
    const press = async (target: HTMLElement, k: string) => {
      target.focus();
      const down = await key(k, target);
      if (!down.defaultPrevented) await click(target);
    };
    await press(r.byTestId('dialpad-key-7')!, 'Enter');
    await press(r.byTestId('dialpad-key-3')!, ' ');
    await press(r.byTestId('dialpad-key-3')!, 'Enter');
    expect(display(r)).toBe('733');
    expect(mockSip.makeCall).not.toHaveBeenCalled();
    // with nothing focused, Enter places the call
    (document.activeElement as HTMLElement | null)?.blur();
    await key('Enter');
    expect(mockSip.makeCall).toHaveBeenCalledWith('733');
    await r.unmount();
  });

  it('refuses a normal number while unregistered but hands an emergency code to the phone', async () => {
    mockSip.sipStatus = 'error';
    const r = await renderDom(<DialpadRouteScreen />);
    await key('1');
    await key('0');
    // Not registered and not an emergency code: the button stays disabled.
    expect(r.byTestId('dialpad-action')?.getAttribute('aria-disabled')).toBe('true');
    expect(mockSip.prepareCall).not.toHaveBeenCalled();
    await key('Escape');
    for (const k of '911') await key(k);
    await key('Enter');
    expect(mockSip.makeCall).not.toHaveBeenCalled();
    expect(requestMicPermission).not.toHaveBeenCalled();
    expect(dialogText()).toContain('Call 911 from a phone');
    expect(dialogText()).toContain("isn't connected on this computer");
    await r.unmount();
  });

  it.each<[SipStatus, string]>([
    ['failed', 'Connection Failed \u2014 Tap to Retry'],
    ['wifi_only', 'Wi-Fi only \u2014 connect to Wi-Fi to make calls'],
    ['connecting', 'Connecting\u2026'],
    ['error', 'Reconnecting\u2026'],
    ['registered', ' '],
    ['auth_error', ' '],
  ])('status line while %s', async (status, text) => {
    mockSip.sipStatus = status;
    const r = await renderDom(<DialpadRouteScreen />);
    expect(r.byTestId('dialpad-status')?.textContent).toBe(text);
    if (status === 'failed') {
      await click(r.byLabel('Connection failed. Retry connection'));
      expect(mockSip.retryConnection).toHaveBeenCalled();
    }
    await r.unmount();
  });
});

describe('the dialpad keyboard behind an open dialog', () => {
  it('Enter on the "Call failed" OK closes it without placing another call', async () => {
    mockSip.makeCall.mockRejectedValueOnce(new Error('Busy here'));
    const r = await renderDom(<DialpadRouteScreen />);
    for (const k of '1002') await key(k);
    await key('Enter');
    expect(mockSip.makeCall).toHaveBeenCalledTimes(1);
    const ok = dialogButton('OK');
    expect(document.activeElement).toBe(ok);
    // typed digits belong to the dialog, not to the number behind it
    await key('7', ok!);
    await key('Enter', ok!);
    expect(mockSip.makeCall).toHaveBeenCalledTimes(1);
    expect(display(r)).toBe('1002');
    await r.unmount();
  });

  it('Escape closes "Not connected" and leaves the typed number', async () => {
    mockSip.sipStatus = 'connecting';
    mockSip.isOtherTabActive = true;
    const r = await renderDom(<DialpadRouteScreen />);
    for (const k of '1002') await key(k);
    alerts.infoAlert('Not connected', 'SIP is not registered. Please wait a moment and try again.');
    await key('Escape', document.activeElement!);
    await key('5');
    expect(dialogButton('OK')).toBeNull();
    expect(display(r)).toBe('10025');
    mockSip.isOtherTabActive = false;
    await r.unmount();
  });

  it('two quick presses of Call place one call attempt', async () => {
    let answer: () => void = () => undefined;
    mockSip.makeCall.mockImplementationOnce(() => new Promise<undefined>((resolve) => (answer = () => resolve(undefined))));
    const r = await renderDom(<DialpadRouteScreen />);
    for (const k of '1002') await key(k);
    await click(r.byTestId('dialpad-action'));
    await click(r.byTestId('dialpad-action'));
    await key('Enter');
    await act(async () => answer());
    await flush();
    expect(mockSip.makeCall).toHaveBeenCalledTimes(1);
    await r.unmount();
  });
});

describe('hints and actions on the web', () => {
  const described = (el: Element | null) => document.getElementById(el?.getAttribute('aria-describedby') ?? '')?.textContent;

  it('describes the long presses with their keyboard paths, and each path works', async () => {
    await AsyncStorage.setItem('@orvik_preferences', JSON.stringify({ favorites: ['1002'], hapticDialpad: false }));
    const r = await renderDom(<DialpadRouteScreen />);
    await flush();
    expect(described(r.byTestId('dialpad-key-0'))).toBe('Press and hold, or type + on the keyboard, for plus');
    await key('+');
    expect(display(r)).toBe('+');
    expect(described(r.byTestId('dialpad-backspace'))).toBe('Press and hold, or press Escape on the keyboard, to clear the number');
    await key('Escape');
    expect(display(r)).toBe('\u2014');
    const chip = r.byTestId('favorite-chip-1002');
    expect(described(chip)).toBe('Press and hold, or press Delete on the keyboard, to remove from favorites');
    await key('Delete', chip!);
    expect(r.byTestId('favorite-chip-1002')).toBeNull();
    await r.unmount();
  });
});

describe('dial links on the dialpad route', () => {
  it('prefills a tel link, clears the parameters and never dials', async () => {
    mockParams = { to: 'tel:+1-212-555-0100', n: '1' };
    const r = await renderDom(<DialpadRouteScreen />);
    await flush();
    expect(display(r)).toBe('+12125550100');
    expect(mockRouter.setParams).toHaveBeenCalledWith({ to: undefined, n: undefined });
    expect(mockSip.makeCall).not.toHaveBeenCalled();
    await r.unmount();
  });

  it('keeps waiting for registration after its own parameters are cleared, and stops only on unmount', async () => {
    // An hour on, so no earlier emergency hand-off in this file counts as an echo.
    jest.useFakeTimers({ now: Date.now() + 3_600_000 });
    try {
      mockSip.sipStatus = 'connecting';
      mockParams = { to: 'tel:911', n: '1' };
      const r = await renderDom(<DialpadRouteScreen />);
      // The route clears its parameters: the screen re-renders without the link.
      mockParams = {};
      await r.rerender(<DialpadRouteScreen />);
      await act(async () => {
        await jest.advanceTimersByTimeAsync(2000);
      });
      mockSip.sipStatus = 'registered';
      await r.rerender(<DialpadRouteScreen />);
      await act(async () => {
        await jest.advanceTimersByTimeAsync(400);
      });
      expect(display(r)).toBe('911');

      // A second emergency link that never finds the line: leaving the screen ends its wait silently.
      mockSip.sipStatus = 'connecting';
      mockParams = { to: 'tel:112', n: '2' };
      await r.rerender(<DialpadRouteScreen />);
      await act(async () => {
        await jest.advanceTimersByTimeAsync(1000);
      });
      await r.unmount();
      await act(async () => {
        await jest.advanceTimersByTimeAsync(6000);
      });
      expect(dialogText()).toBe('');
    } finally {
      jest.useRealTimers();
    }
  });

  it('tells the user to use a phone when the line does not register within 5 s', async () => {
    jest.useFakeTimers({ now: Date.now() + 7_200_000 });
    try {
      mockSip.sipStatus = 'connecting';
      mockParams = { to: 'tel:911', n: '1' };
      const r = await renderDom(<DialpadRouteScreen />);
      await act(async () => {
        await jest.advanceTimersByTimeAsync(5200);
      });
      expect(dialogText()).toContain('Call 911 from a phone');
      expect(display(r)).toBe('\u2014');
      await r.unmount();
    } finally {
      jest.useRealTimers();
    }
  });
});
