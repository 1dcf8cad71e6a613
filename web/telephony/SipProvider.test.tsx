import { act, render, waitFor } from '@testing-library/react-native';
import React from 'react';

import { SipProvider, useSip, useSipSelector } from './SipProvider';
import type { LineDeps } from './line/sipLineRules';
import { ScriptedSipServer, fakeSdhFactory } from './testing/scriptedSip';
import type { SipContextValue } from './types';

jest.mock('./diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('@react-native-community/netinfo', () => ({
  __esModule: true,
  default: { fetch: jest.fn(async () => ({ isConnected: true, type: 'other' })), addEventListener: jest.fn(() => () => undefined) },
}));

const auth = {
  user: { id: 'u-alice', organizationId: 'org_acme', extensionId: 'ext-1', extensionNumber: '1001' } as Record<string, unknown> | null,
  isAuthenticated: true,
  isSwitchingOrg: false,
  hasProduct: (p: string) => p === 'vorn',
};
const callActiveChecks: Array<(() => boolean) | null> = [];
jest.mock('./frame', () => ({
  useAuth: () => auth,
  usePreferences: () => ({ preferences: { doNotDisturb: false, wifiOnlyCalling: false }, setPreference: jest.fn() }),
  resolveSipAuthInputs: (i: { user: unknown; isAuthenticated: boolean; hasProduct: unknown }) => ({
    user: i.user,
    isAuthenticated: i.isAuthenticated,
    hasProduct: i.hasProduct,
  }),
  registerCallActiveCheck: (c: (() => boolean) | null) => callActiveChecks.push(c),
  registerTelemetryHooks: jest.fn(),
  isDesktopShell: () => true,
  isDesktopClass: () => true,
  notify: jest.fn(),
  closeNotification: jest.fn(),
  focusMainWindow: jest.fn(async () => undefined),
  infoAlert: jest.fn(),
  confirmAlert: jest.fn(),
  openAppSettings: jest.fn(),
  getInboundEndRejectOptions: () => ({ statusCode: 603, reasonPhrase: 'Decline' }),
  getPreferredInputDeviceId: () => null,
  getPreferredOutputDeviceId: () => null,
  subscribeAudioPreferences: () => () => undefined,
  buildConfig: { version: '1.5.32' },
  describeSipPlatform: () => 'Linux; desktop',
  currentAppState: () => 'active',
  onAppStateChange: () => () => undefined,
  fetchNetState: async () => ({ isConnected: true, type: 'other' }),
  onNetStateChange: () => () => undefined,
  pbxApi: {},
  authApi: {},
}));

const KEYS = [
  'sipStatus',
  'callState',
  'remoteParty',
  'remoteNumber',
  'callContext',
  'isMuted',
  'isSpeaker',
  'isOnHold',
  'isHoldChanging',
  'direction',
  'callStartedAt',
  'sipErrorDetail',
  'sipEvents',
  'makeCall',
  'prepareCall',
  'waitCallHeard',
  'hangup',
  'declineInbound',
  'answer',
  'toggleMute',
  'toggleSpeaker',
  'switchInputDeviceLive',
  'toggleHold',
  'blindTransfer',
  'sendDtmf',
  'retryConnection',
  'wakeConnect',
  'clearPendingPreInviteLatches',
  'disarmTeardownInFlight',
  'isLocalAcceptInFlight',
  'endRingingInboundLocally',
  'hasOutboundSession',
  'getCallSessionIds',
  'endHeldCall',
  'keepHeldCallOnActiveEnd',
  'consultState',
  'consultRemoteParty',
  'startConsult',
  'cancelConsult',
  'completeAttendedTransfer',
  'beginTransferHold',
  'endTransferHold',
  'pendingCall',
  'acceptPendingEndActive',
  'declinePending',
  'heldRemoteParty',
  'hasHeldCall',
  'acceptPendingHoldActive',
  'swapCalls',
  'isOtherTabActive',
  'takeOverRegistration',
];

function lineDeps(server: ScriptedSipServer): LineDeps {
  return {
    getSipCredentials: async () => ({
      wsUri: 'wss://sip.korvanet.localhost:8444',
      realm: 'korvanet.localhost',
      authUsername: '1001',
      authPassword: 'pw',
      displayName: 'Alice',
    }),
    getTurnCredentials: async () => ({ iceServers: [{ urls: 'turn:turn.korvanet.localhost:3478' }], ttl: 600 }),
    refreshToken: async () => null,
    fetchNet: async () => ({ isConnected: true, type: 'other' }),
    readStored: async () => null,
    writeStored: async () => undefined,
    loadMaskSalt: async () => true,
    waitForMaskSalt: async () => 'loaded',
    isMaskSaltLoaded: () => true,
    userAgentString: 'test',
    buildSdpFactory: () => fakeSdhFactory() as never,
    userAgentOverrides: { transportConstructor: server.transportClass() as never, logBuiltinEnabled: false },
    isPageVisible: () => true,
    random: () => 0,
  };
}

it('useSip outside the provider fails with its text', () => {
  const Probe = () => {
    useSip();
    return null;
  };
  jest.spyOn(console, 'error').mockImplementation(() => undefined);
  expect(() => render(<Probe />)).toThrow('useSip must be used within SipProvider');
});

it('publishes every key, registers the signed-in user and un-REGISTERs on sign-out', async () => {
  const server = new ScriptedSipServer();
  const deps = lineDeps(server);
  let value: SipContextValue | null = null;
  // A reader of a part of the state follows it as the whole does.
  const statuses: string[] = [];
  const Probe = () => {
    value = useSip();
    return null;
  };
  const StatusProbe = () => {
    statuses.push(useSipSelector((s) => s.sipStatus));
    return null;
  };
  const tree = () => (
    <SipProvider lineDeps={deps}>
      <Probe />
      <StatusProbe />
    </SipProvider>
  );
  const ui = render(tree());
  await waitFor(() => expect(value?.sipStatus).toBe('registered'));
  await waitFor(() => expect(statuses.at(-1)).toBe('registered'));
  expect(Object.keys(value as unknown as object).sort()).toEqual([...KEYS].sort());
  expect(value!.isOtherTabActive).toBe(false);
  expect(callActiveChecks.at(-1)?.()).toBe(false);

  auth.user = null;
  auth.isAuthenticated = false;
  ui.rerender(tree());
  await waitFor(() => expect(value?.sipStatus).toBe('idle'));
  await waitFor(() => expect(statuses.at(-1)).toBe('idle'));
  expect(server.requests('REGISTER').at(-1)?.header('contact')).toMatch(/expires=0/);
  await act(async () => {
    ui.unmount();
  });
  expect(callActiveChecks.at(-1)).toBeNull();
});
