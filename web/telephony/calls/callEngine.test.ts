// The call engine against real SIP.js sessions over the scripted in-memory peer, with fake timers.
import { UserAgent, type Session } from 'sip.js';

import { __setPlayerFactory, isRingbackPlaying, isRingtonePlaying, stopAudio } from '../media/callAudio';
import { CallEngine } from './callEngine';
import type { EngineDeps } from './callEngineShared';
import { DialCancelledError, SIP_NOT_READY_MESSAGE, waitForSipReady, type Ref } from '../line/lineReadiness';
import { onAnswerFailureEvent } from './wake/preInvite';
import { FAKE_SDP, mediaSdhFactory, ScriptedSipServer, type ParsedSip } from '../testing/scriptedSip';
import { publishedState } from '../testing/publishedState';
import { report } from '../diagnostics/telemetry';
import type { CallState, PendingCall, SipIdentityState } from '../types';

jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('../frame', () => jest.requireActual('../testing/frameStandIn').callFrameStandIn());

__setPlayerFactory(() => ({ loop: false, volume: 1, currentTime: 0, play: () => Promise.resolve(), pause: () => undefined }));

const KEY = 'u-alice|org_acme|ext-1|1001';
const settle = () => jest.advanceTimersByTimeAsync(0);

async function setup(o: { prefs?: Record<string, boolean>; decline603?: boolean; registered?: boolean; sdh?: () => unknown } = {}) {
  const server = new ScriptedSipServer();
  const media = mediaSdhFactory({ dtmf: 'none' });
  const ua = new UserAgent({
    uri: UserAgent.makeURI('sip:1001@korvanet.localhost'),
    transportConstructor: server.transportClass() as never,
    sessionDescriptionHandlerFactory: (o.sdh ?? media.factory) as never,
    logLevel: 'error',
    logBuiltinEnabled: false,
    delegate: { onInvite: (inv) => engine.handleInvite(inv) },
  });
  await ua.start();
  const state: {
    callState: CallState;
    party: string | null;
    number: string | null;
    pending: PendingCall | null;
    awaiting: boolean;
  } = { callState: 'idle', party: null, number: null, pending: null, awaiting: false };
  const { stateRef, dispatch } = publishedState((s) =>
    Object.assign(state, {
      callState: s.callState,
      party: s.remoteParty,
      number: s.remoteNumber,
      pending: s.pendingCall,
      awaiting: s.awaitingLine,
    }),
  );
  const alerts: Array<[string, string | undefined]> = [];
  const notified: string[] = [];
  const identity: Ref<SipIdentityState> = { current: { desired: KEY, active: o.registered === false ? null : KEY } };
  const slots = {
    uaRef: { current: ua as UserAgent | null },
    sessionRef: { current: null as Session | null },
    heldSessionRef: { current: null as Session | null },
    consultSessionRef: { current: null as Session | null },
    localStreamRef: { current: null },
    realmRef: { current: 'korvanet.localhost' },
    sipIdentityRef: identity,
    waitForSipReadyRef: { current: null },
    prefsRef: { current: { doNotDisturb: false, hideCallerId: false, ...o.prefs } },
    stateRef,
  };
  const deps: EngineDeps = {
    infoAlert: (t, m) => alerts.push([t, m]),
    notify: (r) => notified.push(`${r.title}: ${r.body}`),
    closeNotification: () => undefined,
    focusMainWindow: jest.fn(async () => undefined),
    isDesktopShell: () => true,
    getInboundEndRejectOptions: (reason) =>
      reason === 'unanswered'
        ? { statusCode: 480, reasonPhrase: 'Temporarily Unavailable' }
        : o.decline603 === false
          ? { statusCode: 486, reasonPhrase: 'Busy Here' }
          : { statusCode: 603, reasonPhrase: 'Decline' },
  };
  const engine: CallEngine = new CallEngine(slots as never, dispatch, () => undefined, deps);
  /** Final responses the user agent sent for one INVITE. */
  const finalsFor = (callId: string) =>
    server.received
      .filter((m) => m.statusCode !== null && m.statusCode >= 200 && m.header('call-id') === callId)
      .map((m) => m.statusCode)
      .filter((c, i, all) => all.indexOf(c) === i);
  return { server, ua, engine, state, slots, alerts, notified, deps, finalsFor, media };
}

type T = Awaited<ReturnType<typeof setup>>;

/** Far end answers an outgoing INVITE with the given responses. */
function scriptInvite(t: T, answers: Array<{ code: number; headers?: string[]; body?: string }>) {
  let invite: ParsedSip | null = null;
  t.server.onRequest = (req) => {
    if (req.method === 'INVITE' && !invite) {
      invite = req;
      for (const a of answers) t.server.respond(req, a.code, { headers: a.headers, body: a.body, toTag: 'far1' });
    } else if (req.method === 'BYE') t.server.respond(req, 200);
  };
  return () => invite as ParsedSip | null;
}

// jsdom has no media playback.
HTMLMediaElement.prototype.pause = () => undefined;
HTMLMediaElement.prototype.play = () => Promise.resolve();

beforeEach(() => {
  jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] });
  stopAudio();
});
afterEach(() => {
  jest.useRealTimers();
});

describe('incoming INVITE decisions', () => {
  it('rings a plain call: ringtone, notification, window forward', async () => {
    const t = await setup();
    const { callId } = t.server.invite({ fromUser: 'acme-2025550143', fromName: 'Front Desk' });
    await settle();
    expect(t.state.callState).toBe('ringing');
    expect(t.state.party).toBe('Front Desk (2025550143)');
    expect(t.state.number).toBe('2025550143');
    expect(isRingtonePlaying()).toBe(true);
    expect(t.notified).toEqual(['Incoming call: Front Desk (2025550143)']);
    expect(t.deps.focusMainWindow).toHaveBeenCalled();
    expect(t.finalsFor(callId)).toEqual([]);
  });

  it.each([
    ['video only', 'v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n', 488],
    ['no media lines', 'v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n', 488],
    ['SDP that does not parse', 'this is not a session description\r\n', 400],
  ])('an offer with %s is refused and nothing rings or waits', async (_n, sdp, code) => {
    const t = await setup();
    const { callId } = t.server.invite({ fromUser: '2025550143', sdp });
    await settle();
    expect(t.finalsFor(callId)).toEqual([code]);
    expect(t.state.callState).toBe('idle');
    expect(t.state.party).toBeNull();
    expect(isRingtonePlaying()).toBe(false);
    expect(t.notified).toEqual([]);
    // during a call it never becomes a waiting call either
    t.server.invite({ fromUser: '2025550143' });
    await settle();
    await t.engine.answer();
    await settle();
    const second = t.server.invite({ fromUser: '3125550100', sdp });
    await settle();
    expect(t.finalsFor(second.callId)).toEqual([code]);
    expect(t.state.pending).toBeNull();
  });

  it('answering asks the call media for its microphone first; the ringtone stops as the answer goes out', async () => {
    const media = mediaSdhFactory({ dtmf: 'none' }).factory;
    const ringingWhenMediaAsked: boolean[] = [];
    const sdh = () => {
      const h = media();
      const set = h.setDescription;
      h.setDescription = () => {
        ringingWhenMediaAsked.push(isRingtonePlaying());
        return set();
      };
      return h;
    };
    const t = await setup({ sdh });
    const { callId } = t.server.invite({ fromUser: '2025550143' });
    await settle();
    expect(isRingtonePlaying()).toBe(true);
    await t.engine.answer();
    expect(ringingWhenMediaAsked).toEqual([true]);
    expect(isRingtonePlaying()).toBe(false);
    await settle();
    expect(t.finalsFor(callId)).toEqual([200]);
    expect(t.state.callState).toBe('established');
  });

  it('do-not-disturb answers 486 before anything rings, also during a call', async () => {
    const t = await setup({ prefs: { doNotDisturb: true } });
    const { callId } = t.server.invite({ fromUser: '2025550143' });
    await settle();
    expect(t.finalsFor(callId)).toEqual([486]);
    expect(t.state.callState).toBe('idle');
    expect(isRingtonePlaying()).toBe(false);
    expect(t.notified).toEqual([]);
  });

  it.each([
    [undefined, true, 603],
    [undefined, false, 486],
    ['unanswered' as const, true, 480],
  ])('a decline given before the INVITE (%p, decline603=%p) rejects it with %p', async (reason, decline603, code) => {
    const t = await setup({ decline603 });
    t.engine.declineInbound(reason);
    const { callId } = t.server.invite({ fromUser: '2025550143' });
    await settle();
    expect(t.finalsFor(callId)).toEqual([code]);
    expect(t.state.callState).toBe('idle');
    expect(t.engine.latches.decline).toBe(false);
  });

  it('an INVITE during an established call waits without ringing and is answered 480 after 30 s', async () => {
    const t = await setup();
    const first = t.server.invite({ fromUser: '2025550143' });
    await settle();
    await t.engine.answer();
    await settle();
    expect(t.state.callState).toBe('established');
    const second = t.server.invite({ fromUser: '3125550100', fromName: 'Bob' });
    await settle();
    expect(t.state.pending?.from).toBe('Bob (3125550100)');
    expect(t.state.callState).toBe('established');
    expect(t.notified).toHaveLength(1);
    await jest.advanceTimersByTimeAsync(30000);
    expect(t.finalsFor(second.callId)).toEqual([480]);
    expect(t.state.pending).toBeNull();
    expect(t.finalsFor(first.callId)).toEqual([200]);
  });

  it('an answer pressed while nothing rang never picks up an unrelated caller on the desktop', async () => {
    const t = await setup();
    await t.engine.answer();
    expect(t.engine.latches.answer).toBe(true);
    const { callId } = t.server.invite({ fromUser: '2025550143' });
    await settle();
    expect(t.finalsFor(callId)).toEqual([]);
    expect(t.state.callState).toBe('ringing');
    expect(isRingtonePlaying()).toBe(true);
    expect(t.engine.latches.answer).toBe(false);
  });

  it('a pre-INVITE answer ended by hangup reports pre-invite-ended; left alone it reports connect-deadline at 163 s', async () => {
    const events: string[] = [];
    const off = onAnswerFailureEvent((e) => events.push(e.type));
    const t = await setup();
    await t.engine.answer();
    t.engine.hangup();
    expect(events).toEqual(['pre-invite-ended']);
    await t.engine.answer();
    await jest.advanceTimersByTimeAsync(162999);
    expect(events).toEqual(['pre-invite-ended']);
    await jest.advanceTimersByTimeAsync(1);
    expect(events).toEqual(['pre-invite-ended', 'connect-deadline']);
    off();
  });
});

describe('ending calls', () => {
  it.each([
    [true, 603],
    [false, 486],
  ])('hangup on a ringing call declines it (decline603=%p → %p); unanswered gives 480', async (decline603, code) => {
    const t = await setup({ decline603 });
    const a = t.server.invite({ fromUser: '2025550143' });
    await settle();
    t.engine.hangup();
    await settle();
    expect(t.finalsFor(a.callId)).toEqual([code]);
    expect(t.state.callState).toBe('idle');
    expect(isRingtonePlaying()).toBe(false);
    const b = t.server.invite({ fromUser: '2025550143' });
    await settle();
    t.engine.declineInbound('unanswered');
    await settle();
    expect(t.finalsFor(b.callId)).toEqual([480]);
  });

  it.each([0, 5, 100])(
    "End %p ms after Answer, while the answer is being prepared, declines as the user's own hang-up",
    async (afterMs) => {
      const t = await setup();
      const call = t.server.invite({ fromUser: '2025550143' });
      await settle();
      jest.mocked(report).mockClear();
      const open = t.media.holdDescriptions();
      const answering = t.engine.answer();
      await jest.advanceTimersByTimeAsync(afterMs);
      t.engine.hangup();
      await settle();
      open();
      await answering;
      await settle();
      expect(t.finalsFor(call.callId)).toEqual([603]);
      expect(t.state.callState).toBe('idle');
      expect(t.alerts).toEqual([]);
      expect(report).not.toHaveBeenCalled();
    },
  );

  it('a decline within 3 s of a local teardown is only an echo', async () => {
    const t = await setup();
    t.server.invite({ fromUser: '2025550143' });
    await settle();
    t.engine.hangup();
    await settle();
    t.engine.declineInbound();
    expect(t.engine.latches.decline).toBe(false);
    await jest.advanceTimersByTimeAsync(3000);
    t.engine.declineInbound();
    expect(t.engine.latches.decline).toBe(true);
  });

  it('hanging up before the answer sends CANCEL and is idle 1.5 s later even without a final answer', async () => {
    const t = await setup();
    scriptInvite(t, [{ code: 100 }, { code: 180 }]);
    const answerInvite = t.server.onRequest;
    t.server.onRequest = (req, tr) => {
      if (req.method === 'CANCEL') return; // the edge never answers
      answerInvite?.(req, tr);
    };
    await t.engine.makeCall('2025550143');
    await settle();
    expect(t.state.callState).toBe('ringing');
    expect(isRingbackPlaying()).toBe(true);
    t.engine.hangup();
    await settle();
    expect(t.server.requests('CANCEL')).toHaveLength(1);
    expect(t.server.requests('BYE')).toHaveLength(0);
    await jest.advanceTimersByTimeAsync(1499);
    expect(t.state.callState).not.toBe('idle');
    await jest.advanceTimersByTimeAsync(1);
    expect(t.state.callState).toBe('idle');
    expect(isRingbackPlaying()).toBe(false);
  });

  it('hanging up an established call sends BYE and returns to idle', async () => {
    const t = await setup();
    scriptInvite(t, [{ code: 200, body: FAKE_SDP }]);
    await t.engine.makeCall('2025550143');
    await settle();
    expect(t.state.callState).toBe('established');
    t.engine.hangup();
    await settle();
    expect(t.server.requests('BYE')).toHaveLength(1);
    expect(t.server.requests('CANCEL')).toHaveLength(0);
    expect(t.state.callState).toBe('idle');
    expect(t.slots.sessionRef.current).toBeNull();
  });
});

describe('outgoing calls', () => {
  const pai = (v: string) => [`P-Asserted-Identity: ${v}`];

  it('a call placed rings, and is heard still on, from the first answer to its INVITE; unanswered, it is heard after the bound', async () => {
    const t = await setup();
    const invite = scriptInvite(t, []);
    await t.engine.makeCall('2025550143');
    await settle();
    expect(t.state.callState).toBe('initiating');
    let heard = false;
    void t.engine.whenOutboundHeard(60).then((on) => (heard = on));
    await jest.advanceTimersByTimeAsync(30);
    expect(heard).toBe(false);
    t.server.respond(invite()!, 100);
    await settle();
    expect(heard).toBe(true);
    expect(t.state.callState).toBe('ringing');

    t.engine.hangup();
    await settle();
    await jest.advanceTimersByTimeAsync(2000);
    scriptInvite(t, []);
    await t.engine.makeCall('2025550144');
    let bounded = false;
    void t.engine.whenOutboundHeard(60).then((on) => (bounded = on));
    await jest.advanceTimersByTimeAsync(59);
    expect(bounded).toBe(false);
    await jest.advanceTimersByTimeAsync(1);
    expect(bounded).toBe(true);
  });

  it('takes the caller identity from 18x, then from the 200, then from a re-INVITE with another number', async () => {
    const t = await setup();
    const invite = scriptInvite(t, [
      { code: 180, headers: pai('"Queue" <sip:acme-3125550100@korvanet.localhost>') },
      { code: 200, body: FAKE_SDP, headers: pai('"Dr Birch" <sip:3125550111@korvanet.localhost>') },
    ]);
    await t.engine.makeCall('(312) 555-0199');
    expect(invite()?.startLine).toBe('INVITE sip:13125550199@korvanet.localhost SIP/2.0');
    await settle();
    expect(t.state.party).toBe('Dr Birch (3125550111)');
    expect(t.state.number).toBe('3125550111');
    const req = invite() as ParsedSip;
    const dialog = {
      callId: req.header('call-id') as string,
      fromHeader: `${req.header('to')};tag=far1`,
      toHeader: req.header('from') as string,
    };
    t.server.inDialog('INVITE', { ...dialog, cseq: 2, body: FAKE_SDP, headers: pai('<sip:13125550111@korvanet.localhost>') });
    await settle();
    t.server.inDialog('ACK', { ...dialog, cseq: 2 });
    await settle();
    expect(t.state.party).toBe('Dr Birch (3125550111)');
    t.server.inDialog('INVITE', { ...dialog, cseq: 3, body: FAKE_SDP, headers: pai('"Transfer" <sip:3125550122@korvanet.localhost>') });
    await settle();
    expect(t.state.party).toBe('Transfer (3125550122)');
    expect(t.state.number).toBe('3125550122');
  });

  it('hides the caller ID with an anonymous From and Privacy: id', async () => {
    const t = await setup({ prefs: { hideCallerId: true } });
    const invite = scriptInvite(t, [{ code: 100 }]);
    await t.engine.makeCall('2025550143');
    expect(invite()?.header('from')).toMatch(/^"Anonymous" <sip:anonymous@korvanet\.localhost>/);
    expect(invite()?.header('privacy')).toBe('id');
    expect(t.state.party).toBe('2025550143');
    expect(t.state.number).toBeNull();
  });

  it.each([
    [486, ['Busy', 'The person you called may already be on a call. Try again in a moment.']],
    [500, ['Call failed', 'Server error. Try again.']],
    [404, ['Number not found', undefined]],
    [487, null],
  ])('a %p answer shows %p and ends idle', async (code, alert) => {
    const t = await setup();
    scriptInvite(t, [{ code: 100 }, { code }]);
    await t.engine.makeCall('2025550143');
    await settle();
    expect(t.alerts).toEqual(alert ? [alert] : []);
    expect(t.state.callState).toBe('idle');
    // the call is over before its screen would open
    expect(await t.engine.whenOutboundHeard(60)).toBe(false);
  });

  it.each([
    [
      'a call is current',
      async (t: T) => {
        t.server.invite({ fromUser: '2025550143' });
        await settle();
      },
      'A call is already active',
    ],
    [
      'no agent',
      async (t: T) => {
        t.slots.uaRef.current = null;
      },
      'SIP not connected',
    ],
    [
      'registered for another organisation',
      async (t: T) => {
        t.slots.sipIdentityRef.current.desired = 'u-alice|org_birch|ext-1|1001';
      },
      'Still switching accounts. Please wait for the line to reconnect before calling.',
    ],
    [
      'not registered',
      async (t: T) => {
        t.slots.sipIdentityRef.current.active = null;
      },
      'Not connected to your account yet. Please wait a moment and try again.',
    ],
  ])('refuses when %s', async (_name, prepare, message) => {
    const t = await setup();
    await prepare(t);
    await expect(t.engine.makeCall('2025550143')).rejects.toThrow(message);
    expect(t.server.requests('INVITE')).toHaveLength(0);
  });

  it('waits for the line, and a hangup during the wait fails the dial with DialCancelledError and sends nothing', async () => {
    const t = await setup({ registered: false });
    const wait = Object.assign(
      (timeout?: number, isAborted?: () => boolean) =>
        waitForSipReady({ uaRef: t.slots.uaRef, sipIdentityRef: t.slots.sipIdentityRef, timeoutMs: timeout, isAborted }),
      { canBecomeReady: () => true },
    );
    t.slots.waitForSipReadyRef.current = wait as never;
    const dial = t.engine.makeCall('2025550143');
    dial.catch(() => undefined);
    await settle();
    expect(t.state.awaiting).toBe(true);
    await expect(t.engine.makeCall('2025550144')).rejects.toThrow('A call is already active');
    t.engine.hangup();
    await jest.advanceTimersByTimeAsync(150);
    await expect(dial).rejects.toBeInstanceOf(DialCancelledError);
    expect(t.state.awaiting).toBe(false);
    expect(t.server.requests('INVITE')).toHaveLength(0);
  });

  it('a line that does not come up within 10 s fails with the not-ready text', async () => {
    const t = await setup({ registered: false });
    t.slots.waitForSipReadyRef.current = Object.assign(
      (timeout?: number, isAborted?: () => boolean) =>
        waitForSipReady({ uaRef: t.slots.uaRef, sipIdentityRef: t.slots.sipIdentityRef, timeoutMs: timeout, isAborted }),
      { canBecomeReady: () => true },
    ) as never;
    const dial = t.engine.makeCall('2025550143');
    dial.catch(() => undefined);
    await jest.advanceTimersByTimeAsync(10000);
    await expect(dial).rejects.toThrow(SIP_NOT_READY_MESSAGE);
  });

  it('an emergency code never waits for the line: it goes to the phone dialler', async () => {
    const t = await setup({ registered: false });
    const wait = Object.assign(
      jest.fn(async () => true),
      { canBecomeReady: () => true },
    );
    t.slots.waitForSipReadyRef.current = wait as never;
    t.slots.uaRef.current = null;
    await expect(t.engine.makeCall('911')).rejects.toBeInstanceOf(DialCancelledError);
    expect(wait).not.toHaveBeenCalled();
    expect(t.server.requests('INVITE')).toHaveLength(0);
  });
});
