// App lock is a phone feature: on the desktop a stored `appLockEnabled: true` never locks anything,
// and where a biometric module exists the prompt says "Unlock Orvik" with "Cancel".
import AsyncStorage from '@react-native-async-storage/async-storage';
import { act } from 'react';

import { usePreferences } from '../src/preferences';
import { PREFERENCES_STORAGE_KEY } from '../src/preferences/model';
import { renderDom } from '../telephony/testing/screenSupport';
import { APP_LOCK_PROMPT, appLockFeatureOn, authenticateForAppLock, isAppLockSupported, type BiometricModule } from './appLock';
import { AppLockGate } from './gates';

const mockAppState: ((s: string) => void)[] = [];
jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('expo-router', () => ({ useSegments: () => ['(tabs)'], useRouter: () => ({ replace: jest.fn() }) }));
jest.mock('../session/AuthProvider', () => ({ useAuth: () => ({ user: { id: 'u1' }, logout: jest.fn() }) }));
jest.mock('../session/appState', () => ({
  currentAppState: () => 'active',
  onAppStateChange: (l: (s: string) => void) => {
    mockAppState.push(l);
    return () => undefined;
  },
}));
jest.mock('../telephony', () => ({
  ...jest.requireActual('../telephony/calls/wake/lockScreen'),
  useSipFields: () => ({ callState: 'idle', pendingCall: null }),
}));

describe('on the desktop', () => {
  beforeEach(() => AsyncStorage.clear());

  it('a stored appLockEnabled: true shows no lock, at start nor after a return to the window', async () => {
    await AsyncStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify({ appLockEnabled: true, appLockTimeoutSec: 0 }));
    let stored: boolean | undefined;
    function Stored() {
      stored = usePreferences().preferences.appLockEnabled;
      return null;
    }
    const r = await renderDom(
      <>
        <AppLockGate />
        <Stored />
      </>,
    );
    for (let i = 0; i < 5; i++) await act(() => new Promise<void>((res) => setTimeout(res, 0)));
    expect(stored).toBe(true);
    expect(r.byTestId('app-lock-cover')).toBeNull();
    act(() => mockAppState.forEach((l) => l('background')));
    act(() => mockAppState.forEach((l) => l('active')));
    for (let i = 0; i < 3; i++) await act(() => new Promise<void>((res) => setTimeout(res, 0)));
    expect(r.byTestId('app-lock-cover')).toBeNull();
    expect(r.text()).toBe('');
    await r.unmount();
  });

  it('app lock is unsupported, off whatever is stored, and authentication is unavailable', async () => {
    expect(await isAppLockSupported()).toBe(false);
    expect(appLockFeatureOn(true)).toBe(false);
    expect(await authenticateForAppLock()).toBe('unavailable');
  });
});

describe('where a biometric module exists (phone builds)', () => {
  const module = (
    answer: () => Promise<{ success: boolean; error?: string }>,
    hardware = true,
    enrolled = true,
  ): BiometricModule & { asked: unknown[] } => {
    const asked: unknown[] = [];
    return {
      asked,
      hasHardwareAsync: async () => hardware,
      isEnrolledAsync: async () => enrolled,
      authenticateAsync: (o) => {
        asked.push(o);
        return answer();
      },
    };
  };

  it.each<[string, string, () => Promise<{ success: boolean; error?: string }>]>([
    ['success', 'success', async () => ({ success: true })],
    ['not enrolled', 'unavailable', async () => ({ success: false, error: 'not_enrolled' })],
    ['not available', 'unavailable', async () => ({ success: false, error: 'not_available' })],
    ['cancelled', 'failed', async () => ({ success: false, error: 'user_cancel' })],
    ['a thrown error', 'unavailable', () => Promise.reject(new Error('binding gone'))],
  ])('%s answers %s, asking with "Unlock Orvik" and "Cancel", the passcode allowed', async (_name, result, answer) => {
    const m = module(answer);
    expect(await authenticateForAppLock(m)).toBe(result);
    expect(m.asked).toEqual([{ promptMessage: 'Unlock Orvik', cancelLabel: 'Cancel', disableDeviceFallback: false }]);
    expect(APP_LOCK_PROMPT).toEqual(m.asked[0]);
  });

  it.each<[string, boolean, boolean, boolean]>([
    ['hardware and an enrolment', true, true, true],
    ['no enrolment', false, true, false],
    ['no hardware', false, false, true],
  ])('with %s app lock is supported: %p', async (_name, supported, hardware, enrolled) => {
    expect(await isAppLockSupported(module(async () => ({ success: true }), hardware, enrolled))).toBe(supported);
  });

  it('the feature follows the preference', () => {
    const m = module(async () => ({ success: true }));
    expect([appLockFeatureOn(true, m), appLockFeatureOn(false, m), appLockFeatureOn(undefined, m)]).toEqual([true, false, false]);
  });
});
