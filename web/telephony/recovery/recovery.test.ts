// Calls and the line when the media path or the signalling path breaks: real SIP.js over the scripted peer,
// the real line and engine, fake timers, and a media stand-in whose ICE state and packet count we drive.
import { SessionState, type Session } from 'sip.js';

import { __setPlayerFactory, stopAudio } from '../media/callAudio';
import { wasRecentSelfHandoff } from '../calls/dialTarget';
import { DialCancelledError } from '../line/lineReadiness';
import { FAKE_SDP, type ParsedSip } from '../testing/scriptedSip';
import { lineWithEngine } from '../testing/recoveryHarness';
import { ICE_RESTART_DELAY_MS, ICE_RESTART_GATHER_MS, ICE_RESTART_GIVE_UP_MS } from './iceRestart';
import { CALL_ENDED_CONNECTION_LOST_MESSAGE } from './transportLoss';

jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('../frame', () => jest.requireActual('../testing/frameStandIn').callFrameStandIn());

__setPlayerFactory(() => ({ loop: false, volume: 1, currentTime: 0, play: () => Promise.resolve(), pause: () => undefined }));
HTMLMediaElement.prototype.pause = () => undefined;
HTMLMediaElement.prototype.play = () => Promise.resolve();

const LOST: [string, string] = ['Call failed', CALL_ENDED_CONNECTION_LOST_MESSAGE];
const settle = () => jest.advanceTimersByTimeAsync(0);

beforeEach(() => {
  jest.useFakeTimers({ doNotFake: ['queueMicrotask', 'nextTick'] });
  stopAudio();
});
const made: T[] = [];
afterEach(() => {
  for (const t of made.splice(0)) {
    t.engine.dispose();
    t.line.dispose();
  }
  jest.useRealTimers();
});

type T = ReturnType<typeof lineWithEngine>;
function harness(): T {
  const t = lineWithEngine();
  made.push(t);
  return t;
}

async function registered(t: T) {
  t.line.applyEligibility();
  await jest.advanceTimersByTimeAsync(100);
  expect(t.status()).toBe('registered');
}

/** An answered inbound call; re-INVITEs of ours are answered with `reinvite` (200 unless told). */
async function answeredCall(t: T, reinvite: Array<number | null> = []) {
  t.server.onRequest = (req: ParsedSip) => {
    if (req.method === 'BYE' || req.method === 'CANCEL') t.server.respond(req, 200);
    if (req.method === 'INVITE') {
      const code = reinvite.length ? reinvite.shift() : 200;
      if (code !== null && code !== undefined) t.server.respond(req, code, code === 200 ? { body: req.body } : {});
    }
  };
  t.server.invite({ fromUser: '2002', fromName: 'Bob' });
  await settle();
  await t.engine.answer();
  await settle();
  const ok = t.server.received.filter((m) => m.statusCode === 200 && /INVITE/.test(m.header('cseq') ?? '')).pop()!;
  t.server.inDialog('ACK', { callId: ok.header('call-id')!, fromHeader: ok.header('from')!, toHeader: ok.header('to')!, cseq: 1 });
  await settle();
  expect(t.state.callState).toBe('established');
  return t.slots.sessionRef.current as Session;
}

const byes = (t: T) => t.server.requests('BYE').length;
const reinvites = (t: T) => t.media.last.offers.filter((o) => o.iceRestart);

describe('ICE restart watchdog', () => {
  it('sends no re-INVITE when ICE comes back within the restart delay', async () => {
    const t = harness();
    await registered(t);
    await answeredCall(t);
    t.media.last.setIce('disconnected');
    await jest.advanceTimersByTimeAsync(1500);
    t.media.last.setIce('connected');
    await jest.advanceTimersByTimeAsync(ICE_RESTART_GIVE_UP_MS + 1000);
    expect(reinvites(t)).toHaveLength(0);
    expect(t.state.callState).toBe('established');
  });

  it.each([
    // [case, answers to our re-INVITEs, ICE after the restart, restart offers, BYE sent, call state]
    ['accepted and ICE recovers', [200], 'connected', 1, 0, 'established'],
    ["491 (the far end's re-INVITE crossed ours) is sent again after the glare wait", [491, 200], 'connected', 2, 0, 'established'],
    ['488 tears the call down', [488], 'failed', 1, 1, 'idle'],
    ['accepted but ICE never returns: give-up', [200], 'failed', 1, 1, 'idle'],
    ['unanswered re-INVITE times out, then give-up', [null], 'failed', 1, 1, 'idle'],
  ] as const)('ICE failed — %s', async (_name, answers, after, offers, bye, final) => {
    const t = harness();
    await registered(t);
    const session = await answeredCall(t, [...answers]);
    t.media.last.setIce('failed');
    // past the longest glare wait of the called end (2 s)
    await jest.advanceTimersByTimeAsync(2100);
    if (after === 'connected') t.media.last.setIce('connected');
    await jest.advanceTimersByTimeAsync(ICE_RESTART_GIVE_UP_MS);
    expect(reinvites(t)).toHaveLength(offers);
    expect(byes(t)).toBe(bye);
    expect(t.state.callState).toBe(final);
    if (final === 'idle') expect(session.state).toBe(SessionState.Terminated);
    expect(t.alerts).toEqual([]);
    // later re-INVITEs carry no ICE restart
    if (final === 'established') {
      await session.invite();
      await settle();
      expect(t.media.last.offers[t.media.last.offers.length - 1].iceRestart).toBe(false);
    }
  });

  it('the restart offer leaves at the restart delay and waits for its candidates only briefly', async () => {
    const t = harness();
    await registered(t);
    await answeredCall(t);
    t.media.last.setIce('disconnected');
    await jest.advanceTimersByTimeAsync(ICE_RESTART_DELAY_MS - 1);
    expect(reinvites(t)).toHaveLength(0);
    await jest.advanceTimersByTimeAsync(1);
    expect(reinvites(t)).toEqual([expect.objectContaining({ gatherLimitMs: ICE_RESTART_GATHER_MS })]);
    expect(t.server.requests('INVITE')).toHaveLength(1);
  });

  it("refuses with 491 the far end's restart that crosses ours while our offer still gathers; ours then completes", async () => {
    const t = harness();
    await registered(t);
    const session = await answeredCall(t);
    const ok = t.server.received.filter((m) => m.statusCode === 200 && /INVITE/.test(m.header('cseq') ?? '')).pop()!;
    const release = t.media.last.holdDescriptions();
    t.media.last.setIce('disconnected');
    await jest.advanceTimersByTimeAsync(ICE_RESTART_DELAY_MS);
    expect(reinvites(t)).toHaveLength(1);
    // both ends restart after the same outage: the far end's re-INVITE arrives while ours is being made
    t.server.inDialog('INVITE', {
      callId: ok.header('call-id')!,
      fromHeader: ok.header('from')!,
      toHeader: ok.header('to')!,
      cseq: 2,
      body: FAKE_SDP,
    });
    await settle();
    const answers = () =>
      t.server.received
        .filter((m) => m.statusCode !== null && m.statusCode >= 200 && m.header('cseq') === '2 INVITE')
        .map((m) => m.statusCode);
    expect(answers()).toEqual([491]);
    release();
    await settle();
    expect(t.server.requests('INVITE')).toHaveLength(1);
    t.media.last.setIce('connected');
    await jest.advanceTimersByTimeAsync(ICE_RESTART_GIVE_UP_MS);
    expect(answers()).toEqual([491]);
    expect(byes(t)).toBe(0);
    expect(session.state).toBe(SessionState.Established);
    expect(t.state.callState).toBe('established');
  });

  it('keeps a held call held in the restart offer', async () => {
    const t = harness();
    await registered(t);
    await answeredCall(t);
    t.dispatch({ type: 'holdChanged', onHold: true });
    t.media.last.setIce('failed');
    await settle();
    expect(reinvites(t)).toHaveLength(1);
    expect(reinvites(t)[0].sdp).toContain('a=sendonly');
  });
});

describe('media-stall watchdog', () => {
  it.each([
    // [case, set-up, ended with BYE]
    ['packets stop for 40 s with ICE connected', (): void => undefined, true],
    [
      'we hold the call',
      (t: T): void => {
        t.dispatch({ type: 'holdChanged', onHold: true });
      },
      false,
    ],
    [
      'the far end holds the call',
      (t: T): void => {
        t.media.last.remoteSdp = 'v=0\r\ns=-\r\nm=audio 9 RTP/AVP 0\r\na=sendonly\r\n';
      },
      false,
    ],
    [
      'the statistics hold no inbound entry (unknown, not zero)',
      (t: T): void => {
        t.media.last.statsMissing = true;
      },
      false,
    ],
    [
      'ICE is disconnected (its own watchdog decides)',
      (t: T): void => {
        t.media.last.ice = 'checking';
      },
      false,
    ],
  ] as const)('%s', async (_name, arrange, ended) => {
    const t = harness();
    await registered(t);
    await answeredCall(t);
    t.media.last.packets = 120;
    arrange(t);
    await jest.advanceTimersByTimeAsync(8 * 5000 + 100);
    expect(byes(t)).toBe(ended ? 0 : 0);
    await jest.advanceTimersByTimeAsync(5000);
    expect(byes(t)).toBe(ended ? 1 : 0);
    expect(t.state.callState).toBe(ended ? 'idle' : 'established');
    expect(t.alerts).toEqual([]);
  });

  it('never ends a call whose packets keep arriving', async () => {
    const t = harness();
    await registered(t);
    await answeredCall(t);
    for (let i = 0; i < 20; i++) {
      t.media.last.packets += 250;
      await jest.advanceTimersByTimeAsync(5000);
    }
    expect(t.state.callState).toBe('established');
  });
});

describe('transport loss under a call', () => {
  it.each([
    // [case, media after the drop, call kept]
    [
      'media still flowing: kept, and signalled again once the line is back',
      (t: T): void => {
        t.media.last.packets += 150;
      },
      true,
    ],
    ['media not flowing: ended after the probe', (): void => undefined, false],
    [
      'packet count unreadable: ended after the probe',
      (t: T): void => {
        t.media.last.statsMissing = true;
      },
      false,
    ],
  ] as const)('%s', async (_name, media, kept) => {
    const t = harness();
    await registered(t);
    const session = await answeredCall(t);
    t.media.last.packets = 500;
    t.server.drop();
    await settle();
    media(t);
    await jest.advanceTimersByTimeAsync(3100);
    expect(t.status()).toBe('registered');
    expect(t.state.callState).toBe(kept ? 'established' : 'idle');
    expect(t.alerts).toEqual(kept ? [] : [LOST]);
    if (kept) {
      expect(t.events).toContain('orphanedDialog.rehomed');
      t.engine.hangup();
      await settle();
      expect(t.alerts).toEqual([]);
    }
    // the far end is told through the line's new socket either way
    expect(t.server.requests('BYE').map((m) => m.on)).toEqual([t.server.transports[1]]);
    expect(session.state).toBe(SessionState.Terminated);
    expect(t.media.made[0].closed).toBe(true);
    expect(t.state.callState).toBe('idle');
    // and a new call works
    await answeredCall(t);
  });

  /** An answered call whose socket died while its media flows on; the line comes back unless told. */
  async function orphanedCall(t: T, lineBack: boolean) {
    await registered(t);
    const session = await answeredCall(t);
    t.media.last.packets = 500;
    if (!lineBack) t.server.connectFailures = Array(20).fill('WebSocket closed wss://sip.korvanet.localhost:8444 (code: 1006)');
    t.server.drop();
    await settle();
    t.media.last.packets += 150;
    await jest.advanceTimersByTimeAsync(3100);
    expect(t.status()).toBe(lineBack ? 'registered' : 'error');
    expect(t.state.callState).toBe('established');
    return session;
  }

  it('the line back: the far end hanging up ends the call the moment its BYE arrives, without any text', async () => {
    const t = harness();
    const session = await orphanedCall(t, true);
    const ok = t.server.received.filter((m) => m.statusCode === 200 && /INVITE/.test(m.header('cseq') ?? '')).pop()!;
    // the far end's BYE comes through the new socket, addressed to the contact the line still registers
    t.server.inDialog('BYE', { callId: ok.header('call-id')!, fromHeader: ok.header('from')!, toHeader: ok.header('to')!, cseq: 2 });
    await settle();
    expect(session.state).toBe(SessionState.Terminated);
    expect(t.state.callState).toBe('idle');
    expect(t.server.received.filter((m) => m.statusCode === 200 && /BYE/.test(m.header('cseq') ?? '')).map((m) => m.on)).toEqual([
      t.server.transports[1],
    ]);
    expect(t.alerts).toEqual([]);
  });

  it('the line not back yet: a hang-up ends the call here, sends nothing and shows nothing', async () => {
    const t = harness();
    const session = await orphanedCall(t, false);
    const sent = t.server.received.length;
    t.engine.hangup();
    await settle();
    expect(session.state).toBe(SessionState.Terminated);
    expect(t.state.callState).toBe('idle');
    expect(t.server.received.length).toBe(sent);
    expect(t.alerts).toEqual([]);
  });

  it('ends an outgoing call that is still ringing at once, with the connection-lost text', async () => {
    const t = harness();
    await registered(t);
    t.server.onRequest = (req) => {
      if (req.method === 'INVITE') t.server.respond(req, 180, { toTag: 'far1' });
    };
    const placing = t.engine.makeCall('2002').catch(() => undefined);
    await settle();
    expect(t.state.callState).toBe('ringing');
    t.server.drop();
    await settle();
    await placing;
    expect(t.state.callState).toBe('idle');
    expect(t.alerts).toEqual([LOST]);
  });

  it('clears a waiting call and keeps the active call whose media flows', async () => {
    const t = harness();
    await registered(t);
    await answeredCall(t);
    t.server.invite({ fromUser: '3003' });
    await settle();
    expect(t.state.pending).not.toBeNull();
    const waiting = t.state.pending!.invitation;
    t.media.made[0].packets = 10;
    t.server.drop();
    await settle();
    t.media.made[0].packets = 200;
    await jest.advanceTimersByTimeAsync(3100);
    expect(waiting.state).toBe(SessionState.Terminated);
    expect(t.state.pending).toBeNull();
    expect(t.state.callState).toBe('established');
  });

  it('an orphaned call whose ICE then breaks: torn down locally with the text while the line is away', async () => {
    const t = harness();
    await orphanedCall(t, false);
    t.media.made[0].setIce('failed');
    await settle();
    expect(t.state.callState).toBe('idle');
    expect(t.alerts).toEqual([LOST]);
    expect(t.server.requests('BYE')).toEqual([]);
  });

  it('… and restarted by re-INVITE through the new socket once the line is back', async () => {
    const t = harness();
    await orphanedCall(t, true);
    t.media.made[0].setIce('failed');
    await settle();
    expect(t.media.made[0].offers.filter((o) => o.iceRestart)).toHaveLength(1);
    expect(t.server.requests('INVITE').pop()?.on).toBe(t.server.transports[1]);
    t.media.made[0].setIce('connected');
    await jest.advanceTimersByTimeAsync(ICE_RESTART_GIVE_UP_MS);
    expect(t.state.callState).toBe('established');
    expect(t.alerts).toEqual([]);
  });
});

describe('the line under a call', () => {
  it.each([500, 503, 408])('one refused refresh (%i) on a live socket leaves the call up and registers again', async (code) => {
    const t = harness();
    await registered(t);
    const session = await answeredCall(t);
    t.media.last.packets = 1;
    t.server.registerAnswers = [code];
    // the refresh is due at 99 % of the 600 s expiry; packets keep arriving meanwhile
    for (let i = 0; i < 130; i++) {
      t.media.last.packets += 250;
      await jest.advanceTimersByTimeAsync(5000);
    }
    expect(t.statuses).toContain('error');
    expect(session.state).toBe(SessionState.Established);
    expect(t.state.callState).toBe('established');
    expect(t.status()).toBe('registered');
    expect(t.alerts).toEqual([]);
  });

  it('a half-open socket is noticed within 60 s, the old agent stops and the line comes back', async () => {
    const t = harness();
    await registered(t);
    const first = t.server.transports[0];
    t.server.frozen = true;
    await jest.advanceTimersByTimeAsync(60000);
    expect(t.status()).not.toBe('registered');
    expect(first.isConnected()).toBe(false);
    t.server.frozen = false;
    await jest.advanceTimersByTimeAsync(70000);
    expect(t.status()).toBe('registered');
    // nothing of the dead agent touches the status later
    const seen = t.statuses.length;
    await jest.advanceTimersByTimeAsync(11 * 60000);
    expect(t.statuses.slice(seen).filter((s) => s !== 'registered')).toEqual([]);
  });

  it('a lapse during a deferred identity switch does not leave the line idle after the call', async () => {
    const t = harness();
    await registered(t);
    await answeredCall(t);
    t.setInputs('1002');
    t.line.applyEligibility();
    expect(t.line.debugState.switchDeferred).toBe(true);
    t.server.drop();
    await jest.advanceTimersByTimeAsync(3100);
    t.engine.hangup();
    await jest.advanceTimersByTimeAsync(5000);
    expect(t.state.callState).toBe('idle');
    expect(t.status()).toBe('registered');
    expect(t.slots.sipIdentityRef.current.active).toContain('1002');
  });
});

describe('placing calls around recovery', () => {
  it('a forked INVITE answered by another device than the early-media one is not failed', async () => {
    const t = harness();
    await registered(t);
    let invites = 0;
    t.server.onRequest = (req) => {
      if (req.method !== 'INVITE') return void (req.method === 'BYE' && t.server.respond(req, 200));
      invites++;
      if (invites === 1) {
        t.server.respond(req, 183, { toTag: 'desk', body: FAKE_SDP });
        t.server.respond(req, 200, { toTag: 'mobile', body: FAKE_SDP });
      } else t.server.respond(req, 200, { body: FAKE_SDP });
    };
    await t.engine.makeCall('2002');
    await settle();
    expect(t.state.callState).toBe('established');
    expect(t.server.requests('BYE')).toHaveLength(0);
    const reoffer = t.server.requests('INVITE')[1];
    expect(reoffer?.header('to')).toContain('tag=mobile');
    expect(t.media.last.offers.filter((o) => o.iceRestart)).toHaveLength(1);
  });

  it('an emergency number pressed while the line is rebuilt goes to the phone dialler', async () => {
    const t = harness();
    await registered(t);
    t.server.connectFailures = ['WebSocket closed wss://sip.korvanet.localhost:8444 (code: 1006)'];
    t.server.drop();
    await settle();
    expect(t.slots.uaRef.current).toBeNull();
    await expect(t.engine.makeCall('911')).rejects.toBeInstanceOf(DialCancelledError);
    expect(wasRecentSelfHandoff('911')).toBe(true);
    expect(t.server.requests('INVITE')).toHaveLength(0);
  });
});
