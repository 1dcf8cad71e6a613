// The early end of gathering inside SIP.js's real web handler; only the browser's peer connection
// is stood in for (Jest has no WebRTC), driven through the events the browser fires.
import { ICE_RESTART_GATHER_MS } from './recovery/iceRestart';
import { buildSdpFactory, discardPreparedCallMedia, EarlyGatheringHandler, prepareCallMedia, PREPARED_LIFETIME_MS } from './sdpFactory';

jest.mock('./frame', () => jest.requireActual('./testing/frameStandIn').callFrameStandIn());
jest.mock('./nativeDtmf', () => ({ installNativeDtmfSender: jest.fn(() => 'unavailable') }));

const TURN: RTCIceServer[] = [{ urls: ['turn:turn.korvanet.localhost:3478?transport=udp'], username: 'u', credential: 'c' }];
const STUN_ONLY: RTCIceServer[] = [{ urls: 'stun:sip.korvanet.localhost:3478' }];

class StandInConnection extends EventTarget {
  static last: StandInConnection;
  iceGatheringState: RTCIceGatheringState = 'new';
  localDescription: { type: string; sdp: string } | null = null;
  currentLocalDescription: { type: string; sdp: string } | null = null;
  remoteDescription: { type: string; sdp: string } | null = null;
  signalingState: RTCSignalingState = 'stable';
  answerSetup = 'active';
  async createAnswer() {
    return { type: 'answer', sdp: `v=0\r\na=setup:${this.answerSetup}\r\n` };
  }
  async createOffer() {
    return { type: 'offer', sdp: 'v=0\r\na=setup:actpass\r\n' };
  }
  readonly configuration: RTCConfiguration;
  constructor(configuration: RTCConfiguration) {
    super();
    this.configuration = configuration;
    StandInConnection.last = this;
    StandInConnection.made++;
  }
  static made = 0;
  getReceivers() {
    return [];
  }
  getSenders() {
    return [];
  }
  close() {
    this.signalingState = 'closed';
  }
  describe(ufrag: string) {
    this.localDescription = { type: 'offer', sdp: `v=0\r\na=ice-ufrag:${ufrag}\r\n` };
  }
  private fire(type: string, extra: object = {}) {
    const event = Object.assign(new Event(type), extra);
    (this as unknown as Record<string, ((e: Event) => void) | undefined>)[`on${type}`]?.(event);
    this.dispatchEvent(event);
  }
  candidate(type: string, ufrag: string) {
    this.fire('icecandidate', { candidate: { type, usernameFragment: ufrag } });
  }
  gathering(state: RTCIceGatheringState) {
    this.iceGatheringState = state;
    this.fire('icegatheringstatechange');
  }
}

const logger = { debug: () => undefined, log: () => undefined, warn: () => undefined, error: () => undefined };
const g = globalThis as Record<string, unknown>;
const saved = { pc: g.RTCPeerConnection, ms: g.MediaStream };
beforeAll(() => {
  g.RTCPeerConnection = StandInConnection;
  g.MediaStream = class {};
});
afterAll(() => {
  g.RTCPeerConnection = saved.pc;
  g.MediaStream = saved.ms;
});

function handler(iceServers: RTCIceServer[]) {
  const h = new EarlyGatheringHandler(logger as never, async () => new MediaStream(), {
    iceGatheringTimeout: 0,
    peerConnectionConfiguration: { iceServers },
  });
  const pc = StandInConnection.last;
  const wait = (restart = false, timeoutMs = 0) => {
    let done = false;
    const p = (h as unknown as { waitForIceGatheringComplete(r: boolean, t: number): Promise<void> })
      .waitForIceGatheringComplete(restart, timeoutMs)
      .then(() => {
        done = true;
      });
    return { p, done: async () => (await Promise.resolve(), done) };
  };
  return { pc, wait };
}

// A first offer set and gathering under way, with SIP.js waiting on it.
function gatheringFirstOffer(iceServers: RTCIceServer[]) {
  const { pc, wait } = handler(iceServers);
  pc.describe('g1');
  pc.gathering('gathering');
  return { pc, w: wait() };
}

it('with TURN, the description leaves at the first relay candidate, not at the end of gathering', async () => {
  const { pc, w } = gatheringFirstOffer(TURN);
  pc.candidate('host', 'g1');
  pc.candidate('srflx', 'g1');
  expect(await w.done()).toBe(false);
  pc.candidate('relay', 'g1');
  expect(await w.done()).toBe(true);
  expect(pc.iceGatheringState).toBe('gathering');
});

it('a relay candidate gathered before the wait begins ends it at once (a pre-gathered pool)', async () => {
  const { pc, wait } = handler(TURN);
  pc.describe('g1');
  pc.candidate('relay', 'g1');
  expect(await wait().done()).toBe(true);
});

it('without TURN the browser decides: a relay is no reason to stop, gathering complete is', async () => {
  const { pc, w } = gatheringFirstOffer(STUN_ONLY);
  pc.candidate('host', 'g1');
  pc.candidate('relay', 'g1');
  expect(await w.done()).toBe(false);
  pc.gathering('complete');
  expect(await w.done()).toBe(true);
});

it('after an ICE restart only a relay of the new generation counts', async () => {
  const { pc, wait } = handler(TURN);
  pc.describe('g1');
  pc.candidate('relay', 'g1');
  pc.gathering('complete');
  pc.describe('g2');
  pc.gathering('gathering');
  const w = wait(true);
  pc.candidate('host', 'g2');
  expect(await w.done()).toBe(false);
  pc.candidate('relay', 'g2');
  expect(await w.done()).toBe(true);
});

it('an ICE restart offer leaves at its gathering limit with the candidates there are (UDP and TURN out of reach)', async () => {
  jest.useFakeTimers();
  try {
    const { pc, wait } = handler(TURN);
    pc.describe('g1');
    pc.gathering('complete');
    pc.describe('g2');
    pc.gathering('gathering');
    const w = wait(true, ICE_RESTART_GATHER_MS);
    pc.candidate('host', 'g2');
    await jest.advanceTimersByTimeAsync(ICE_RESTART_GATHER_MS - 1);
    expect(await w.done()).toBe(false);
    await jest.advanceTimersByTimeAsync(1);
    expect(await w.done()).toBe(true);
    expect(pc.iceGatheringState).toBe('gathering');
  } finally {
    jest.useRealTimers();
  }
});

it('when TURN never answers, the host candidates still leave once gathering ends', async () => {
  const { pc, w } = gatheringFirstOffer(TURN);
  pc.candidate('host', 'g1');
  pc.gathering('complete');
  expect(await w.done()).toBe(true);
});

describe('the DTLS end of a description the handler makes', () => {
  const make = (h: unknown) => (h as { createLocalOfferOrAnswer(): Promise<RTCSessionDescriptionInit> }).createLocalOfferOrAnswer();
  const fresh = (remoteSetup: string | null, negotiated = false) => {
    const h = new EarlyGatheringHandler(logger as never, async () => new MediaStream(), { iceGatheringTimeout: 0, peerConnectionConfiguration: { iceServers: TURN } });
    const pc = StandInConnection.last;
    if (remoteSetup !== null) {
      pc.signalingState = 'have-remote-offer';
      pc.remoteDescription = { type: 'offer', sdp: `v=0\r\na=setup:${remoteSetup}\r\n` };
    }
    if (negotiated) pc.currentLocalDescription = { type: 'answer', sdp: 'v=0\r\na=setup:active\r\n' };
    return h;
  };

  it.each<[string, string | null, boolean, string]>([
    ['a first answer to an actpass offer takes the server end', 'actpass', false, 'a=setup:passive'],
    ['a first answer to an offerer that wants the server end stays the client', 'passive', false, 'a=setup:active'],
    ['an answer to a re-offer keeps the role the call has', 'actpass', true, 'a=setup:active'],
    ['an offer leaves the choice to the far end', null, false, 'a=setup:actpass'],
  ])('%s', async (_n, remoteSetup, negotiated, want) => {
    expect((await make(fresh(remoteSetup, negotiated))).sdp).toContain(want);
  });
});

describe('a handler made ahead of the call', () => {
  const agent = (iceServers: RTCIceServer[]) => ({
    configuration: { sessionDescriptionHandlerFactoryOptions: { peerConnectionConfiguration: { iceServers } } },
    getLogger: () => logger,
  });
  const factory = buildSdpFactory();
  const call = (ua: ReturnType<typeof agent>) =>
    factory({ userAgent: ua } as never, ua.configuration.sessionDescriptionHandlerFactoryOptions as never) as EarlyGatheringHandler;
  const pcOf = (h: EarlyGatheringHandler) => h.peerConnection as unknown as StandInConnection;
  beforeEach(() => jest.useFakeTimers());
  afterEach(() => {
    discardPreparedCallMedia();
    jest.useRealTimers();
  });

  it('is taken by the next call of its line, once, and dialling on makes no second one', () => {
    const ua = agent(TURN);
    prepareCallMedia(ua as never);
    const ahead = StandInConnection.last;
    const before = StandInConnection.made;
    prepareCallMedia(ua as never);
    expect(StandInConnection.made).toBe(before);
    expect(pcOf(call(ua))).toBe(ahead);
    expect(pcOf(call(ua))).not.toBe(ahead);
    expect(ahead.signalingState).toBe('stable');
  });

  it.each<[string, (ua: ReturnType<typeof agent>) => ReturnType<typeof agent>]>([
    ['after its lifetime', (ua) => (jest.advanceTimersByTime(PREPARED_LIFETIME_MS), ua)],
    ['when the line got new TURN credentials', (ua) => ((ua.configuration.sessionDescriptionHandlerFactoryOptions.peerConnectionConfiguration.iceServers = STUN_ONLY), ua)],
    ['for a call of another line', () => agent(TURN)],
  ])('is closed and not used %s', (_n, change) => {
    const ua = agent(TURN);
    prepareCallMedia(ua as never);
    const ahead = StandInConnection.last;
    const next = change(ua);
    const h = call(next);
    expect(ahead.signalingState).toBe('closed');
    expect(pcOf(h)).not.toBe(ahead);
    expect(pcOf(h).configuration.iceServers).toEqual(next.configuration.sessionDescriptionHandlerFactoryOptions.peerConnectionConfiguration.iceServers);
  });

  it('a fresh one is made when the number is dialled after the last one expired', () => {
    const ua = agent(TURN);
    prepareCallMedia(ua as never);
    const first = StandInConnection.last;
    jest.advanceTimersByTime(PREPARED_LIFETIME_MS);
    prepareCallMedia(ua as never);
    expect(first.signalingState).toBe('closed');
    expect(pcOf(call(ua))).toBe(StandInConnection.last);
    expect(StandInConnection.last).not.toBe(first);
  });
});

it('the factory installs the native DTMF sender adapter once per page', () => {
  buildSdpFactory();
  buildSdpFactory();
  expect(jest.requireMock('./nativeDtmf').installNativeDtmfSender).toHaveBeenCalledTimes(1);
});
