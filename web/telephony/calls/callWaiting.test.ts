// Call waiting and the held call on real SIP.js sessions over the scripted peer, with fake timers.
import { WAITING_CALL_TIMEOUT_MS } from './callWaiting';
import { HANGUP_FALLBACK_MS } from './callEngineShared';
import { report } from '../diagnostics/telemetry';
import { sdpDirection as direction, heardTracks, setUpCallTests } from '../testing/callTestSetup';
import { callHarness, type CallHarness } from '../testing/callHarness';

jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('../frame', () => jest.requireActual('../testing/frameStandIn').callFrameStandIn());

setUpCallTests();

/** The far caller's side of an incoming call this user agent answered. */
function callerDialog(t: CallHarness, invite: { callId: string; raw: string }) {
  const ok = t.server.received.find((m) => m.statusCode === 200 && m.header('call-id') === invite.callId)!;
  const from = /\r\nFrom: ([^\r\n]+)/.exec(invite.raw)![1];
  return { callId: invite.callId, fromHeader: from, toHeader: ok.header('to')! };
}

describe('the waiting call', () => {
  it('is answered 480 after 30 s when left alone', async () => {
    const t = await callHarness();
    await t.placeCall();
    const w = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    expect(t.state.pending?.from).toBe('2025550143');
    await jest.advanceTimersByTimeAsync(WAITING_CALL_TIMEOUT_MS - 1);
    expect(t.finalsFor(w.callId)).toEqual([]);
    await jest.advanceTimersByTimeAsync(1);
    expect(t.finalsFor(w.callId)).toEqual([480]);
    expect(t.state.pending).toBeNull();
  });

  it('a caller who hangs up first clears it at once', async () => {
    const t = await callHarness();
    await t.placeCall();
    const w = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    t.server.cancel(w.raw);
    await t.settle();
    expect(t.state.pending).toBeNull();
    expect(t.state.callState).toBe('established');
  });

  it('a further INVITE takes the banner and the one it replaced is refused 480 at once', async () => {
    const t = await callHarness();
    await t.placeCall();
    const a = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    const b = t.server.invite({ fromUser: '3125550177' });
    await t.settle();
    expect(t.state.pending?.from).toBe('3125550177');
    expect(t.finalsFor(a.callId)).toEqual([480]);
    expect(t.finalsFor(b.callId)).toEqual([]);
  });

  it('decline answers 603 and clears the banner; a second press does nothing', async () => {
    const t = await callHarness();
    await t.placeCall();
    const w = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    t.engine.declinePending();
    t.engine.declinePending();
    await t.settle();
    expect(t.finalsFor(w.callId)).toEqual([603]);
    expect(t.state.pending).toBeNull();
  });

  it('end-and-answer during an outgoing call that still rings cancels it and answers the waiting one', async () => {
    const t = await callHarness();
    t.script.answerInvite = () => 180;
    await t.engine.makeCall('3125550100');
    await t.settle();
    const w = t.server.invite({ fromUser: '2025550143', fromName: 'Dana' });
    await t.settle();
    await t.engine.acceptPendingEndActive();
    await t.settle();
    expect(t.sent('CANCEL')).toHaveLength(1);
    expect(t.finalsFor(w.callId)).toEqual([200]);
    expect(t.state.party).toBe('Dana (2025550143)');
    expect(t.state.direction).toBe('inbound');
  });
});

describe('hold and answer', () => {
  it('holds the first call with a sendonly re-INVITE and no microphone, then answers the waiting one', async () => {
    const t = await callHarness();
    const { first, second } = await t.holdAndAnswer();
    expect(direction(t.reinvites(first.callId)[0].body)).toBe('sendonly');
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(false);
    expect(t.finalsFor(second.callId)).toEqual([200]);
    expect(t.state).toMatchObject({
      callState: 'established',
      party: 'Dana (2025550143)',
      hasHeld: true,
      heldParty: '3125550100',
      onHold: false,
      holdChanging: false,
      pending: null,
    });
    // the user hears the call just answered, not the one on hold
    expect(heardTracks()).toEqual(['far-1']);
  });

  it('a 488 to the hold shows "Hold failed" and leaves the waiting call waiting', async () => {
    const t = await callHarness();
    await t.placeCall();
    const w = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    t.script.reinviteAnswers.push(488);
    await t.engine.acceptPendingHoldActive();
    await t.settle();
    expect(t.alerts).toEqual([['Hold failed', 'Could not hold the current call. Please try again.']]);
    expect(t.state.pending?.invitation.state).toBe('Initial');
    expect(t.finalsFor(w.callId)).toEqual([]);
    expect(t.state.holdChanging).toBe(false);
  });

  it('with a call already held it says so and changes nothing', async () => {
    const t = await callHarness();
    await t.holdAndAnswer();
    const third = t.server.invite({ fromUser: '4155550123' });
    await t.settle();
    await t.engine.acceptPendingHoldActive();
    await t.settle();
    expect(t.alerts).toEqual([['Call waiting', 'You already have a call on hold. End or swap it before answering another.']]);
    expect(t.finalsFor(third.callId)).toEqual([]);
  });

  it('when the waiting caller hangs up during the hold, the first call is resumed', async () => {
    const t = await callHarness();
    const first = await t.placeCall();
    const w = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    t.script.reinviteAnswers.push(null);
    const pending = t.engine.acceptPendingHoldActive();
    await t.settle();
    t.server.cancel(w.raw);
    await t.settle();
    const hold = t.reinvites(first.callId)[0];
    t.server.respond(hold, 200, { body: hold.body });
    await pending;
    await t.settle();
    expect(t.reinvites(first.callId).map((m) => direction(m.body))).toEqual(['sendonly', 'sendrecv']);
    expect(t.state.onHold).toBe(false);
    expect(t.state.hasHeld).toBe(false);
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(true);
  });

  it('two quick presses hold once and answer once', async () => {
    const t = await callHarness();
    const first = await t.placeCall();
    const w = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    await Promise.all([t.engine.acceptPendingHoldActive(), t.engine.acceptPendingHoldActive()]);
    await t.settle();
    expect(t.reinvites(first.callId)).toHaveLength(1);
    expect(t.finalsFor(w.callId)).toEqual([200]);
  });
});

describe('the held call when the active one ends', () => {
  it('is promoted and resumed, keeping its own direction', async () => {
    const t = await callHarness();
    const { first, second } = await t.holdAndAnswer();
    t.server.inDialog('BYE', { ...callerDialog(t, second), cseq: 2 });
    await t.settle();
    expect(t.slots.sessionRef.current).toBe(first.session);
    expect(t.reinvites(first.callId).map((m) => direction(m.body))).toEqual(['sendonly', 'sendrecv']);
    expect(t.state).toMatchObject({
      callState: 'established',
      party: '3125550100',
      direction: 'outbound',
      hasHeld: false,
      heldParty: '',
      onHold: false,
      holdChanging: false,
    });
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(true);
    expect(heardTracks()).toEqual(['far-0']);
  });

  it('stays on hold when it was marked to be kept held', async () => {
    const t = await callHarness();
    const { first, second } = await t.holdAndAnswer();
    t.engine.keepHeldCallOnActiveEnd();
    t.server.inDialog('BYE', { ...callerDialog(t, second), cseq: 2 });
    await t.settle();
    expect(t.reinvites(first.callId)).toHaveLength(1);
    expect(t.state).toMatchObject({ callState: 'established', onHold: true, holdChanging: false });
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(false);
    expect(heardTracks()).toEqual(['far-0']);
  });

  it('comes back at once when the user ends the active call, however late the far end answers the BYE', async () => {
    const t = await callHarness();
    const { first, second } = await t.holdAndAnswer();
    t.server.inDialog('ACK', { ...callerDialog(t, second), cseq: 1 });
    await t.settle();
    t.script.byeAnswerDelayMs = 2000;
    t.engine.hangup();
    await t.settle();
    expect(t.sent('BYE', second.callId)).toHaveLength(1);
    const promoted = { callState: 'established', party: '3125550100', hasHeld: false, heldParty: '', onHold: false };
    expect(t.slots.sessionRef.current).toBe(first.session);
    expect(t.state).toMatchObject(promoted);
    expect(t.reinvites(first.callId).map((m) => direction(m.body))).toEqual(['sendonly', 'sendrecv']);
    expect(heardTracks()).toEqual(['far-0']);
    // past the fallback and the late 200: still on the call that came back
    await jest.advanceTimersByTimeAsync(HANGUP_FALLBACK_MS + 2000);
    expect(t.slots.sessionRef.current).toBe(first.session);
    expect(t.state).toMatchObject(promoted);
  });

  it('comes back at once when the user ends the active call before its ACK arrived', async () => {
    jest.mocked(report).mockClear();
    const t = await callHarness();
    // the caller's ACK of the answer is late
    t.server.holdAcks = true;
    const { first, second } = await t.holdAndAnswer();
    t.engine.hangup();
    await t.settle();
    // the BYE waits for the ACK; the user does not
    expect(t.sent('BYE', second.callId)).toHaveLength(0);
    expect(t.slots.sessionRef.current).toBe(first.session);
    expect(t.state).toMatchObject({ callState: 'established', party: '3125550100', hasHeld: false });
    expect(t.reinvites(first.callId).map((m) => direction(m.body))).toEqual(['sendonly', 'sendrecv']);
    t.server.releaseAcks();
    await jest.advanceTimersByTimeAsync(HANGUP_FALLBACK_MS);
    expect(t.sent('BYE', second.callId)).toHaveLength(1);
    expect(t.state).toMatchObject({ callState: 'established', party: '3125550100' });
    // the old call's own end, now, is expected and no fault
    expect(report).not.toHaveBeenCalledWith(expect.stringMatching(/stale-session/), expect.anything());
  });

  it('a held call that ends by itself only clears the pill', async () => {
    const t = await callHarness();
    const { first } = await t.holdAndAnswer();
    t.server.inDialog('BYE', { ...t.farDialog(first.invite), cseq: 3 });
    await t.settle();
    expect(t.state).toMatchObject({ hasHeld: false, heldParty: '', callState: 'established', party: 'Dana (2025550143)' });
  });
});
