// The gates read the lock-screen decisions on every platform. On the desktop the lock probe answers
// null and app lock is unsupported, so a decline or a return to the window shows no cover and sends
// nothing away; a probe that reports a locked phone shows what the same decisions do there.
import { act } from 'react';

import { notifyUserDeclinedInbound } from '../telephony/calls/wake/preInvite';
import { renderDom } from '../ui/testing/testDom';
import { AppLockGate, KeyguardGate } from './gates';

const mockNav = { segments: ['(tabs)'], replace: jest.fn() };
const mockBridges = { locked: null as boolean | null, probes: 0, toBack: jest.fn(async () => false) };

jest.mock('expo-router', () => ({
  useSegments: () => mockNav.segments,
  useRouter: () => ({ replace: mockNav.replace }),
}));
jest.mock('../session/AuthProvider', () => ({ useAuth: () => ({ user: { id: 'u1' }, logout: jest.fn() }) }));
jest.mock('../src/preferences', () => ({ usePreferences: () => ({ preferences: { appLockEnabled: false, appLockTimeoutSec: 300 } }) }));
jest.mock('../telephony', () => ({
  ...jest.requireActual('../telephony/calls/wake/lockScreen'),
  ...jest.requireActual('../telephony/calls/wake/preInvite'),
  useSipFields: () => ({ callState: 'idle', pendingCall: null }),
  isDeviceLockedNative: async () => {
    mockBridges.probes += 1;
    return mockBridges.locked;
  },
  requestUnlockNative: async () => 'failed',
  moveTaskToBackNative: (...a: unknown[]) => mockBridges.toBack(...(a as [])),
}));

const flush = () =>
  act(async () => {
    jest.runOnlyPendingTimers();
    await Promise.resolve();
  });

beforeEach(() => {
  jest.useFakeTimers();
  Object.assign(mockBridges, { locked: null, probes: 0 });
  mockBridges.toBack.mockClear();
});
afterEach(() => jest.useRealTimers());

it('on the desktop a decline probes once and neither covers nor sends the app away', async () => {
  const r = await renderDom(
    <>
      <AppLockGate />
      <KeyguardGate />
    </>,
  );
  await flush();
  const before = mockBridges.probes;
  act(() => notifyUserDeclinedInbound());
  await flush();
  await flush();
  expect(mockBridges.probes).toBeGreaterThan(before);
  expect(r.container.innerHTML).toBe('');
  expect(mockBridges.toBack).not.toHaveBeenCalled();
  r.unmount();
});

it('with a locked phone the keyguard covers the tabs, and a decline returns to the lock screen', async () => {
  mockBridges.locked = true;
  const r = await renderDom(<KeyguardGate />);
  await flush();
  expect(r.byTestId('keyguard-cover')).not.toBeNull();
  expect(r.byLabel('Unlock phone')).not.toBeNull();
  act(() => notifyUserDeclinedInbound());
  await flush();
  await flush();
  expect(mockBridges.toBack).toHaveBeenCalled();
  r.unmount();
});
