import { act, renderHook } from '@testing-library/react-native';
import type { Session } from 'sip.js';

import { sipUserAgentString, useSipRegistration, type SipRegistrationArgs } from './useSipRegistration';
import { lineTestDeps } from '../testing/recoveryHarness';
import { ScriptedSipServer, fakeSdhFactory } from '../testing/scriptedSip';
import type { CallState, SipStatus } from '../types';

jest.mock('@react-native-community/netinfo', () => require('@react-native-community/netinfo/jest/netinfo-mock.js'));
jest.mock('../frame', () => ({
  buildConfig: { version: '1.5.32' },
  describeSipPlatform: () => 'Linux; desktop',
  configuredRuntimeVersion: jest.requireActual('../../src/config/runtimeVersion').configuredRuntimeVersion,
  currentAppState: () => 'active',
  onAppStateChange: () => () => undefined,
  onNetStateChange: () => () => undefined,
}));
jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));

it("the user agent carries the build configuration's version and runtime version", () => {
  expect(require('../../app.json').expo.runtimeVersion).toBe('1.2');
  expect(sipUserAgentString()).toBe('korvanet-orvik/1.5.32 rt1.2 (Linux; desktop)');
});

describe('Wi-Fi-only calling switched during a call', () => {
  beforeEach(() => jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] }));
  afterEach(() => jest.useRealTimers());

  // The desktop shell reports its connection as 'other': no Wi-Fi, so Wi-Fi-only calling takes the line down.
  it.each<[string, boolean[], SipStatus]>([
    ['on is applied once the call is over', [true], 'wifi_only'],
    ['on and off again leaves the line as it was', [true, false], 'registered'],
  ])('%s', async (_what, switches, after) => {
    const server = new ScriptedSipServer();
    const deps = lineTestDeps(server, fakeSdhFactory(), {
      fetchNet: async () => ({ isConnected: true, type: 'other', details: { ipAddress: '10.0.0.2' } }),
    });
    const sessionRef = { current: null as Session | null };
    const prefsRef = { current: { wifiOnlyCalling: false } };
    const sipStatusRef = { current: 'idle' as SipStatus };
    const args = (callState: CallState): SipRegistrationArgs => ({
      uaRef: { current: null },
      realmRef: { current: '' },
      sessionRef,
      setSipStatus: () => undefined,
      setSipErrorDetail: () => undefined,
      sipLog: () => undefined,
      prefsRef,
      sipIdentityRef: { current: { desired: null, active: null } },
      onInvite: () => undefined,
      user: { id: 'u-alice', organizationId: 'org_acme', extensionId: 'ext-1', extensionNumber: '1001' },
      isAuthenticated: true,
      hasProduct: (p) => p === 'vorn',
      callState,
      sipStatusRef,
      deps,
    });
    const first = args('idle');
    const { rerender, unmount } = renderHook((p: SipRegistrationArgs) => useSipRegistration(p), { initialProps: first });
    const settle = () => act(() => jest.advanceTimersByTimeAsync(0));
    const render = (callState: CallState) => rerender({ ...first, callState });
    await settle();
    expect(sipStatusRef.current).toBe('registered');

    sessionRef.current = { state: 'Established' } as Session;
    render('established');
    for (const on of switches) {
      prefsRef.current = { wifiOnlyCalling: on };
      render('established');
      await settle();
    }
    // the call keeps its line
    expect(sipStatusRef.current).toBe('registered');

    sessionRef.current = null;
    render('idle');
    await settle();
    expect(sipStatusRef.current).toBe(after);
    unmount();
  });
});
