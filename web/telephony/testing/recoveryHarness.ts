// Test support: the line and the call engine wired as the provider wires them, over the scripted peer, with
// a media stand-in whose ICE state and inbound packet count the test drives. Not part of the app bundle.
import { type Registerer, type Session } from 'sip.js';

import { CallEngine } from '../calls/callEngine';
import { SipLine } from '../line/sipLine';
import type { LineDeps } from '../line/sipLineRules';
import type { CallState, PendingCall, SipCredentials, SipIdentityState, SipStatus } from '../types';
import { publishedState } from './publishedState';
import { FAKE_SDP, ScriptedSipServer } from './scriptedSip';

export interface MediaControl {
  ice: RTCIceConnectionState;
  packets: number;
  /** The statistics hold no inbound audio entry (as before the first packet). */
  statsMissing: boolean;
  remoteSdp: string;
  closed: boolean;
  /** Every offer made: the options the session passed (ICE restart, gathering limit) and the SDP after its modifiers. */
  offers: Array<{ iceRestart: boolean; gatherLimitMs?: number; sdp: string }>;
  setIce(state: RTCIceConnectionState): void;
  /** Holds every description made from now on (still gathering) until the function answered is called. */
  holdDescriptions(): () => void;
}

export function mediaStandIn() {
  const made: MediaControl[] = [];
  const factory = () => {
    const listeners: Array<() => void> = [];
    const control: MediaControl = {
      ice: 'connected',
      packets: 0,
      statsMissing: false,
      remoteSdp: FAKE_SDP,
      closed: false,
      offers: [],
      setIce(state) {
        control.ice = state;
        for (const l of listeners.slice()) l();
      },
      holdDescriptions() {
        let release = () => undefined as void;
        gathering = new Promise<void>((r) => (release = r));
        return () => {
          gathering = null;
          release();
        };
      },
    };
    let gathering: Promise<void> | null = null;
    made.push(control);
    const receiver = {
      track: { kind: 'audio' },
      getStats: () =>
        Promise.resolve(
          new Map(control.statsMissing ? [] : [['in', { type: 'inbound-rtp', kind: 'audio', packetsReceived: control.packets }]]),
        ),
    };
    const pc = {
      get iceConnectionState() {
        return control.ice;
      },
      signalingState: 'stable',
      get remoteDescription() {
        return { type: 'answer', sdp: control.remoteSdp };
      },
      getReceivers: () => [receiver],
      getSenders: () => [],
      addEventListener: (type: string, l: () => void) => {
        if (type === 'iceconnectionstatechange') listeners.push(l);
      },
      removeEventListener: (type: string, l: () => void) => {
        const i = listeners.indexOf(l);
        if (i >= 0) listeners.splice(i, 1);
      },
    };
    return {
      get peerConnection() {
        return control.closed ? undefined : pc;
      },
      close: () => {
        control.closed = true;
      },
      getDescription: async (
        options?: { offerOptions?: { iceRestart?: boolean }; iceGatheringTimeout?: number },
        modifiers?: Array<(d: RTCSessionDescriptionInit) => Promise<RTCSessionDescriptionInit>>,
      ) => {
        let d: RTCSessionDescriptionInit = { type: 'offer', sdp: FAKE_SDP };
        for (const m of modifiers ?? []) d = await m(d);
        control.offers.push({
          iceRestart: !!options?.offerOptions?.iceRestart,
          gatherLimitMs: options?.iceGatheringTimeout,
          sdp: d.sdp ?? '',
        });
        if (gathering) await gathering;
        return { body: d.sdp ?? '', contentType: 'application/sdp' };
      },
      hasDescription: (ct: string) => ct === 'application/sdp',
      setDescription: () => Promise.resolve(),
      rollbackDescription: () => Promise.resolve(),
      sendDtmf: () => true,
    };
  };
  return {
    factory,
    made,
    get last() {
      return made[made.length - 1];
    },
  };
}

/** The SIP credentials the service hands the fixture user in these tests. */
export const LINE_TEST_CREDS: SipCredentials = {
  wsUri: 'wss://sip.korvanet.localhost:8444',
  realm: 'korvanet.localhost',
  authUsername: '1001',
  authPassword: 'secret-pass',
  displayName: 'Alice',
  capabilities: { decline603: true },
};

/** The line's outside world in these tests: the fixture credentials, Wi-Fi, and the scripted peer as its transport. */
export function lineTestDeps(server: ScriptedSipServer, sdhFactory: unknown, over: Partial<LineDeps> = {}): LineDeps {
  return {
    getSipCredentials: async () => LINE_TEST_CREDS,
    getTurnCredentials: async () => ({ iceServers: [{ urls: 'turn:turn.korvanet.localhost:3478' }], ttl: 3600 }),
    refreshToken: async () => ({ token: 't' }),
    fetchNet: async () => ({ isConnected: true, type: 'wifi', details: { ipAddress: '10.0.0.2' } }),
    readStored: async () => null,
    writeStored: async () => undefined,
    loadMaskSalt: async () => true,
    waitForMaskSalt: async () => 'loaded' as const,
    isMaskSaltLoaded: () => true,
    userAgentString: 'orvik-test',
    buildSdpFactory: () => sdhFactory as never,
    userAgentOverrides: { transportConstructor: server.transportClass() as never, logBuiltinEnabled: false },
    isPageVisible: () => true,
    random: () => 0,
    ...over,
  };
}

/** A signed-in line with the engine on top; `line.applyEligibility()` brings it up. */
export function lineWithEngine(over: Partial<LineDeps> = {}) {
  const server = new ScriptedSipServer();
  const media = mediaStandIn();
  const state = { callState: 'idle' as CallState, pending: null as PendingCall | null, onHold: false };
  const statuses: SipStatus[] = [];
  const events: string[] = [];
  const alerts: Array<[string, string | undefined]> = [];
  const identity: { current: SipIdentityState } = { current: { desired: null, active: null } };
  let engine: CallEngine | null = null;
  const { stateRef, dispatch } = publishedState((s, previous) => {
    Object.assign(state, { callState: s.callState, pending: s.pendingCall, onHold: s.isOnHold });
    if (s.callState !== previous.callState) line.onCallState(s.callState);
  });
  const log = (e: string, d?: Record<string, unknown>) => void events.push(d ? `${e} ${JSON.stringify(d)}` : e);
  const slots = {
    uaRef: { current: null },
    registererRef: { current: null as Registerer | null },
    realmRef: { current: '' },
    sessionRef: { current: null as Session | null },
    heldSessionRef: { current: null as Session | null },
    consultSessionRef: { current: null as Session | null },
    localStreamRef: { current: null },
    sipIdentityRef: identity,
    sipStatusRef: { current: 'idle' as SipStatus },
    waitForSipReadyRef: { current: null },
    prefsRef: { current: {} },
    stateRef,
  };
  const line = new SipLine(
    {
      ...slots,
      setSipStatus: (s) => statuses.push(s),
      setSipErrorDetail: () => undefined,
      sipLog: log,
      onInvite: (inv) => engine?.handleInvite(inv),
    },
    lineTestDeps(server, media.factory, over),
  );
  const setInputs = (extensionNumber = '1001') =>
    line.setInputs({
      user: { id: 'u-alice', organizationId: 'org_acme', extensionId: `ext-${extensionNumber}`, extensionNumber },
      isAuthenticated: true,
      isSwitchingOrg: false,
      hasProduct: (p) => p === 'vorn',
      isTabLeader: true,
      callState: state.callState,
      wifiOnlyCalling: false,
    });
  setInputs();
  engine = new CallEngine(slots as never, dispatch, log, {
    infoAlert: (t, m) => alerts.push([t, m]),
    notify: () => undefined,
    closeNotification: () => undefined,
    focusMainWindow: async () => undefined,
    isDesktopShell: () => true,
    getInboundEndRejectOptions: () => ({ statusCode: 603, reasonPhrase: 'Decline' }),
    holdModifiers: (onHold) => [
      (d) => Promise.resolve({ ...d, sdp: (d.sdp ?? '').replace(/a=sendrecv/g, onHold ? 'a=sendonly' : 'a=sendrecv') }),
    ],
  });
  return {
    server,
    media,
    state,
    dispatch,
    statuses,
    events,
    alerts,
    slots,
    line,
    engine,
    setInputs,
    status: () => slots.sipStatusRef.current,
  };
}
