// The early end of gathering inside SIP.js's real web handler; only the browser's peer connection
// is stood in for (Jest has no WebRTC), driven through the events the browser fires.
import { ICE_RESTART_GATHER_MS } from '../recovery/iceRestart';
import { unholdModifier } from './holdSdp';
import { buildSdpFactory, discardPreparedCallMedia, EarlyGatheringHandler, prepareCallMedia, PREPARED_LIFETIME_MS } from './sdpFactory';

jest.mock('../frame', () => jest.requireActual('../testing/frameStandIn').callFrameStandIn());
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
const saved = { pc: g.RTCPeerConnection, ms: g.MediaStream, mste: g.MediaStreamTrackEvent };
class StandInStream extends EventTarget {
  readonly tracks: MediaStreamTrack[];
  constructor(tracks: MediaStreamTrack[] = []) {
    super();
    this.tracks = [...tracks];
  }
  getTracks() {
    return [...this.tracks];
  }
  getAudioTracks() {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
  getVideoTracks() {
    return this.tracks.filter((t) => t.kind === 'video');
  }
  addTrack(t: MediaStreamTrack) {
    this.tracks.push(t);
  }
}
beforeAll(() => {
  g.RTCPeerConnection = StandInConnection;
  g.MediaStream = StandInStream;
  g.MediaStreamTrackEvent = class extends Event {
    readonly track: unknown;
    constructor(type: string, init: { track: unknown }) {
      super(type);
      this.track = init.track;
    }
  };
});
afterAll(() => {
  g.RTCPeerConnection = saved.pc;
  g.MediaStream = saved.ms;
  g.MediaStreamTrackEvent = saved.mste;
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
    const h = new EarlyGatheringHandler(logger as never, async () => new MediaStream(), {
      iceGatheringTimeout: 0,
      peerConnectionConfiguration: { iceServers: TURN },
    });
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

describe("the far end's answer to an offer of ours", () => {
  // A call up with the far end as the DTLS client, our ICE-restart offer out.
  class OfferingConnection extends StandInConnection {
    signalingState: RTCSignalingState = 'have-local-offer';
    currentLocalDescription = { type: 'answer', sdp: 'v=0\r\na=setup:passive\r\n' };
    currentRemoteDescription = { type: 'offer', sdp: 'v=0\r\na=setup:actpass\r\n' };
    setRemoteDescription = jest.fn(async (d: { type: string; sdp: string }) => {
      this.remoteDescription = d;
      this.signalingState = 'stable';
    });
    getTransceivers() {
      return [];
    }
  }
  const offering = () => {
    g.RTCPeerConnection = OfferingConnection;
    try {
      const h = new EarlyGatheringHandler(logger as never, async () => new MediaStream(), {
        iceGatheringTimeout: 0,
        peerConnectionConfiguration: { iceServers: TURN },
      });
      return { h, pc: StandInConnection.last as OfferingConnection };
    } finally {
      g.RTCPeerConnection = StandInConnection;
    }
  };

  it.each([
    ['left open (baresip answering a restart) is set with the role the far end has', 'actpass', 'active'],
    ['naming its role is set as it stands', 'active', 'active'],
  ])('%s', async (_n, answered, set) => {
    const { h, pc } = offering();
    await h.setDescription(`v=0\r\na=ice-ufrag:r2\r\na=setup:${answered}\r\n`);
    expect(pc.setRemoteDescription).toHaveBeenCalledWith({ type: 'answer', sdp: `v=0\r\na=ice-ufrag:r2\r\na=setup:${set}\r\n` });
  });

  it("read through the call's kept resume rewrite, stays within our receive-only offer (a held party restarting ICE)", async () => {
    const { h, pc } = offering();
    const section = (d: string) => `v=0\r\na=setup:actpass\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=${d}\r\n`;
    Object.assign(pc, { pendingLocalDescription: { type: 'offer', sdp: section('recvonly') } });
    await h.setDescription(section('inactive').replace('actpass', 'passive'), undefined, [unholdModifier]);
    expect(pc.setRemoteDescription).toHaveBeenCalledWith({ type: 'answer', sdp: section('inactive').replace('actpass', 'passive') });
  });
});

describe('the direction of an offer of ours', () => {
  // A call whose last answer (to the far end's offer while held here) left its transceiver inactive.
  const offerFrom = async (direction: string, options?: { hold?: boolean }) => {
    const h = new EarlyGatheringHandler(logger as never, async () => new MediaStream(), {
      iceGatheringTimeout: 0,
      peerConnectionConfiguration: { iceServers: TURN },
    });
    const transceiver = { direction, currentDirection: direction };
    Object.assign(StandInConnection.last, { getTransceivers: () => [transceiver] });
    await (h as unknown as { updateDirection(o?: object): Promise<void> }).updateDirection(options);
    return transceiver.direction;
  };

  it.each<[string, string, { hold?: boolean } | undefined, string]>([
    ['after an inactive answer, the next offer (a resume) sends and receives again', 'inactive', undefined, 'sendrecv'],
    ['after a receive-only one, too', 'recvonly', undefined, 'sendrecv'],
    ["SIP.js's own hold keeps its rule", 'sendrecv', { hold: true }, 'sendonly'],
    ['a stopped transceiver stays stopped', 'stopped', undefined, 'stopped'],
  ])('%s', async (_n, before, options, want) => {
    expect(await offerFrom(before, options)).toBe(want);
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
    [
      'when the line got new TURN credentials',
      (ua) => ((ua.configuration.sessionDescriptionHandlerFactoryOptions.peerConnectionConfiguration.iceServers = STUN_ONLY), ua),
    ],
    ['for a call of another line', () => agent(TURN)],
  ])('is closed and not used %s', (_n, change) => {
    const ua = agent(TURN);
    prepareCallMedia(ua as never);
    const ahead = StandInConnection.last;
    const next = change(ua);
    const h = call(next);
    expect(ahead.signalingState).toBe('closed');
    expect(pcOf(h)).not.toBe(ahead);
    expect(pcOf(h).configuration.iceServers).toEqual(
      next.configuration.sessionDescriptionHandlerFactoryOptions.peerConnectionConfiguration.iceServers,
    );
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

describe('answering a first offer while the microphone opens', () => {
  const OFFER = 'v=0\r\na=setup:actpass\r\nm=audio 9 UDP/TLS/RTP/SAVPF 0\r\na=sendrecv\r\n';
  const micTrack = () => ({ kind: 'audio', stop: jest.fn() }) as unknown as MediaStreamTrack;

  // Unified Plan as far as an answer needs it: the offer's m-line makes a track-less transceiver.
  class AnsweringConnection extends StandInConnection {
    transceivers: {
      direction: string;
      currentDirection: string | null;
      receiver: { track: { kind: string } };
      sender: {
        track: MediaStreamTrack | null;
        streams: unknown[];
        setStreams(...s: unknown[]): void;
        replaceTrack(t: MediaStreamTrack): Promise<void>;
      };
    }[] = [];
    currentRemoteDescription: { type: string; sdp: string } | null = null;
    addTrack = jest.fn();
    offerRefusal: Error | null = null;
    async setRemoteDescription(d: { type: string; sdp: string }) {
      if (this.offerRefusal) throw this.offerRefusal;
      this.remoteDescription = d;
      this.signalingState = 'have-remote-offer';
      const sender = {
        track: null as MediaStreamTrack | null,
        streams: [] as unknown[],
        setStreams(...st: unknown[]) {
          this.streams = st;
        },
        async replaceTrack(t: MediaStreamTrack) {
          this.track = t;
        },
      };
      this.transceivers.push({ direction: 'recvonly', currentDirection: null, receiver: { track: { kind: 'audio' } }, sender });
    }
    async createAnswer() {
      return { type: 'answer', sdp: `v=0\r\na=ice-ufrag:a1\r\na=setup:active\r\na=${this.transceivers[0]?.direction}\r\n` };
    }
    async setLocalDescription(d: { type: string; sdp: string }) {
      this.localDescription = d;
      this.currentLocalDescription = d;
      this.currentRemoteDescription = this.remoteDescription;
      this.signalingState = 'stable';
      for (const t of this.transceivers) t.currentDirection = t.direction;
      // A relay candidate from the pool: the answer need not wait for gathering.
      this.candidate('relay', 'a1');
    }
    getTransceivers() {
      return this.transceivers;
    }
  }

  function answering() {
    let give!: (s: MediaStream) => void;
    let refuse!: (e: Error) => void;
    const factory = jest.fn(
      () =>
        new Promise<MediaStream>((res, rej) => {
          give = res;
          refuse = rej;
        }),
    );
    g.RTCPeerConnection = AnsweringConnection;
    try {
      const h = new EarlyGatheringHandler(logger as never, factory, {
        iceGatheringTimeout: 0,
        peerConnectionConfiguration: { iceServers: TURN },
      });
      return {
        h,
        pc: StandInConnection.last as AnsweringConnection,
        factory,
        give: (s: MediaStream) => give(s),
        refuse: (e: Error) => refuse(e),
      };
    } finally {
      g.RTCPeerConnection = StandInConnection;
    }
  }
  const settled = async <T>(p: Promise<T>) => {
    let state = 'pending';
    p.then(
      () => (state = 'resolved'),
      () => (state = 'rejected'),
    );
    for (let i = 0; i < 20; i++) await Promise.resolve();
    return state;
  };

  it('sets the offer and the answer before the microphone is given; the answer leaves with its track on the offered sender', async () => {
    const { h, pc, factory, give } = answering();
    await h.setDescription(OFFER);
    expect(factory).toHaveBeenCalledTimes(1);
    const answer = h.getDescription();
    expect(await settled(answer)).toBe('pending');
    expect(pc.localDescription?.type).toBe('answer');
    expect(pc.localDescription?.sdp).toContain('a=setup:passive');
    expect(pc.localDescription?.sdp).toContain('a=sendrecv');
    const track = micTrack();
    give(new StandInStream([track]) as unknown as MediaStream);
    expect((await answer).body).toBe(pc.localDescription?.sdp);
    expect(pc.transceivers).toHaveLength(1);
    expect(pc.transceivers[0].sender.track).toBe(track);
    expect(pc.transceivers[0].sender.streams).toEqual([h.localMediaStream]);
    expect(pc.addTrack).not.toHaveBeenCalled();
    expect(h.localMediaStream.getTracks()).toEqual([track]);
  });

  it('a refused microphone fails the answer at once, with its own error', async () => {
    const { h, pc, refuse } = answering();
    await h.setDescription(OFFER);
    // No relay candidate this time: the answer's gathering would wait on.
    pc.setLocalDescription = async (d) => {
      pc.localDescription = d;
    };
    const answer = h.getDescription();
    const denied = Object.assign(new Error('denied'), { name: 'NotAllowedError' });
    refuse(denied);
    await expect(answer).rejects.toBe(denied);
  });

  // The browser never settles an operation of a connection closed under it; SIP.js's wait for
  // candidates has no end without a gathering limit.
  it.each<[string, (pc: AnsweringConnection) => void, boolean]>([
    ['while the browser sets the offer', (pc) => (pc.setRemoteDescription = () => new Promise(() => undefined)), false],
    ['while its answer waits for candidates', (pc) => (pc.setLocalDescription = async (d) => void (pc.localDescription = d)), true],
  ])('an answer whose call ends %s fails at once, holding no later press', async (_when, stall, offerSet) => {
    const { h, pc, give } = answering();
    stall(pc);
    const set = h.setDescription(OFFER);
    const answer = set.then(() => h.getDescription());
    give(new StandInStream([micTrack()]) as unknown as MediaStream);
    expect(await settled(set)).toBe(offerSet ? 'resolved' : 'pending');
    expect(await settled(answer)).toBe('pending');
    h.close();
    await expect(answer).rejects.toThrow('Peer connection closed.');
  });

  it.each<[string, boolean, string]>([
    ['an offer the browser refuses fails with its own error once the microphone is given', true, 'bad offer'],
    ['a refused microphone is the error reported even when the offer is refused too', false, 'denied'],
  ])('%s', async (_n, micGiven, want) => {
    const { h, pc, give, refuse } = answering();
    pc.offerRefusal = new Error('bad offer');
    const set = h.setDescription(OFFER);
    expect(await settled(set)).toBe('pending');
    if (micGiven) give(new StandInStream([micTrack()]) as unknown as MediaStream);
    else refuse(new Error('denied'));
    await expect(set).rejects.toThrow(want);
  });

  it('a re-offer in the answered call is set as before: no second microphone, the call keeps its sender', async () => {
    const { h, pc, factory, give } = answering();
    await h.setDescription(OFFER);
    const answer = h.getDescription();
    const track = micTrack();
    give(new StandInStream([track]) as unknown as MediaStream);
    await answer;
    pc.signalingState = 'stable';
    const srd = jest.spyOn(pc, 'setRemoteDescription').mockImplementation(async (d) => {
      pc.remoteDescription = d;
      pc.signalingState = 'have-remote-offer';
    });
    await h.setDescription(OFFER.replace('a=sendrecv', 'a=sendonly'));
    expect(srd).toHaveBeenCalledTimes(1);
    expect(factory).toHaveBeenCalledTimes(1);
    expect(pc.transceivers[0].sender.track).toBe(track);
  });
});
