// Hold, resume, mute, DTMF and swap on real SIP.js sessions over the scripted peer, with fake timers.
import { HOLD_WATCHDOG_MS } from './callOperations';
import { dtmfInfoBody } from './dtmf';
import { holdModifier, unholdModifier } from '../media/holdSdp';
import { sdpDirection as direction, heardTracks, setUpCallTests } from '../testing/callTestSetup';
import { callHarness, type CallHarness } from '../testing/callHarness';

jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('../frame', () => jest.requireActual('../testing/frameStandIn').callFrameStandIn());

setUpCallTests();

describe('SDP rewrites', () => {
  it.each([
    ['hold', 'a=sendrecv', 'a=sendonly'],
    ['hold', 'a=recvonly', 'a=inactive'],
    ['hold', 'a=sendonly', 'a=sendonly'],
    ['resume', 'a=sendonly', 'a=sendrecv'],
    ['resume', 'a=inactive', 'a=recvonly'],
    ['resume', 'a=sendrecv', 'a=sendrecv'],
  ])('%s turns %s into %s in every media section', async (which, from, to) => {
    const sdp = `v=0\r\nm=audio 9 RTP/AVP 0\r\n${from}\r\nm=audio 10 RTP/AVP 0\r\n${from}\r\n`;
    const out = await (which === 'hold' ? holdModifier : unholdModifier)({ type: 'offer', sdp } as never);
    expect(out.sdp).toBe(`v=0\r\nm=audio 9 RTP/AVP 0\r\n${to}\r\nm=audio 10 RTP/AVP 0\r\n${to}\r\n`);
    expect(out.type).toBe('offer');
  });

  it('keeps the type of a description whose fields are getters (as older engines give)', async () => {
    class Described {
      get type() {
        return 'offer';
      }
      get sdp() {
        return 'v=0\r\na=sendrecv\r\n';
      }
    }
    expect(await holdModifier(new Described() as never)).toEqual({ type: 'offer', sdp: 'v=0\r\na=sendonly\r\n' });
  });

  it('a description without SDP comes back with empty SDP', async () => {
    expect((await holdModifier({ type: 'offer' } as never)).sdp).toBe('');
  });
});

describe('hold and resume', () => {
  it('holds with a sendonly offer and silences the microphone; resume offers sendrecv and gives it back', async () => {
    const t = await callHarness();
    const { callId } = await t.placeCall();
    const leg = t.media.legs[0];
    await t.controls.toggleHold();
    await t.settle();
    expect(t.reinvites(callId)).toHaveLength(1);
    expect(direction(t.reinvites(callId)[0].body)).toBe('sendonly');
    expect(t.state.onHold).toBe(true);
    expect(leg.pc.senders[0].track.enabled).toBe(false);
    expect(t.state.holdChanging).toBe(false);

    // Mute pressed while held must not switch the microphone back on.
    t.controls.toggleMute();
    expect(leg.pc.senders[0].track.enabled).toBe(false);
    t.controls.toggleMute();

    await t.controls.toggleHold();
    await t.settle();
    expect(direction(t.reinvites(callId)[1].body)).toBe('sendrecv');
    expect(t.state.onHold).toBe(false);
    expect(leg.pc.senders[0].track.enabled).toBe(true);
  });

  it('a muted call stays muted after hold and resume', async () => {
    const t = await callHarness();
    await t.placeCall();
    t.controls.toggleMute();
    await t.controls.toggleHold();
    await t.controls.toggleHold();
    await t.settle();
    expect(t.state.muted).toBe(true);
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(false);
  });

  it.each([
    [488, 'Hold not supported on this call.'],
    [491, 'Call could not be completed.'],
  ])('a %p answer shows "Hold failed" with %p and leaves the call as it was', async (code, message) => {
    const t = await callHarness();
    await t.placeCall();
    t.script.reinviteAnswers.push(code);
    await expect(t.controls.toggleHold()).resolves.toBeUndefined();
    await t.settle();
    expect(t.alerts).toEqual([['Hold failed', message]]);
    expect(t.state.onHold).toBe(false);
    expect(t.state.holdChanging).toBe(false);
    expect(t.state.callState).toBe('established');
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(true);
  });

  it('two quick presses send one re-INVITE', async () => {
    const t = await callHarness();
    const { callId } = await t.placeCall();
    const first = t.controls.toggleHold();
    const second = t.controls.toggleHold();
    await Promise.all([first, second]);
    await t.settle();
    expect(t.reinvites(callId)).toHaveLength(1);
    expect(t.events.filter((e) => e.event === 'toggleHold.skipped').map((e) => e.data)).toEqual([{ reason: 'in-flight', label: 'toggle' }]);
  });

  it('an unanswered hold frees the button after 15 s; a late acceptance still sets the flag', async () => {
    const t = await callHarness();
    const { callId } = await t.placeCall();
    t.script.reinviteAnswers.push(null);
    const pending = t.controls.toggleHold();
    await t.settle();
    expect(t.state.holdChanging).toBe(true);
    await jest.advanceTimersByTimeAsync(HOLD_WATCHDOG_MS - 1);
    expect(t.state.holdChanging).toBe(true);
    await jest.advanceTimersByTimeAsync(1);
    await pending;
    expect(t.state.holdChanging).toBe(false);
    expect(t.state.onHold).toBe(false);
    const reinvite = t.reinvites(callId)[0];
    t.server.respond(reinvite, 200, { body: reinvite.body });
    await t.settle();
    expect(t.state.onHold).toBe(true);
    expect(t.alerts).toEqual([]);
  });

  it('a call that ends with its hold unanswered frees the hold at once: the next call holds without waiting out the 15 s', async () => {
    const t = await callHarness();
    const first = await t.placeCall();
    t.script.reinviteAnswers.push(null);
    void t.controls.toggleHold();
    await t.settle();
    expect(t.state.holdChanging).toBe(true);
    // the far end hangs up while the hold is still unanswered
    t.server.inDialog('BYE', { ...t.farDialog(first.invite), cseq: 2 });
    await t.settle();
    expect(t.state.callState).toBe('idle');
    expect(t.state.holdChanging).toBe(false);

    const second = await t.placeCall('2025550143');
    await t.controls.toggleHold();
    await t.settle();
    expect(t.reinvites(second.callId)).toHaveLength(1);
    expect(t.state.onHold).toBe(true);
    expect(t.alerts).toEqual([]);
  });

  it('hold pressed on a call just answered waits for the caller to acknowledge the answer; then the call is held, not ended', async () => {
    const t = await callHarness();
    // a slow caller: its ACK of the answer is late
    t.server.holdAcks = true;
    const { callId } = t.server.invite({ fromUser: '2025550143' });
    await t.settle();
    await t.engine.answer();
    await t.settle();
    expect(t.state.callState).toBe('established');
    const held = t.controls.toggleHold();
    await jest.advanceTimersByTimeAsync(2000);
    // nothing crosses the answer's transaction while it is open
    expect(t.reinvites(callId)).toHaveLength(0);
    expect(t.state.holdChanging).toBe(true);

    t.server.releaseAcks();
    await held;
    await t.settle();
    expect(t.reinvites(callId)).toHaveLength(1);
    expect(direction(t.reinvites(callId)[0].body)).toBe('sendonly');
    expect(t.state.onHold).toBe(true);
    expect(t.sent('BYE', callId)).toHaveLength(0);
    expect(t.state.callState).toBe('established');
  });

  it('a connection stuck in have-local-offer is rolled back before the hold', async () => {
    const t = await callHarness();
    await t.placeCall();
    t.media.legs[0].pc.signalingState = 'have-local-offer';
    await t.controls.toggleHold();
    expect(t.media.legs[0].pc.rollbacks).toBe(1);
    expect(t.state.onHold).toBe(true);
  });

  it('hold without an established call does nothing and throws nothing', async () => {
    const t = await callHarness();
    await expect(t.controls.toggleHold()).resolves.toBeUndefined();
    expect(t.sent('INVITE')).toHaveLength(0);
    expect(t.events.at(-1)?.data).toMatchObject({ reason: 'no-established-session' });
  });
});

describe('DTMF', () => {
  it('queues quick presses behind the tones still playing, 160 ms tones with 70 ms gaps, and never logs a digit', async () => {
    const t = await callHarness();
    await t.placeCall();
    for (const d of ['1', '2', '3']) t.controls.sendDtmf(d);
    const dtmf = t.media.legs[0].pc.senders[0].dtmf!;
    expect(dtmf.inserted).toEqual([
      { tones: '1', duration: 160, gap: 70 },
      { tones: '12', duration: 160, gap: 70 },
      { tones: '123', duration: 160, gap: 70 },
    ]);
    expect(t.sent('INFO')).toHaveLength(0);
    expect(t.events.filter((e) => e.event.startsWith('sendDtmf')).map((e) => [e.event, e.data])).toEqual([
      ['sendDtmf.rfc4733', { count: 1 }],
      ['sendDtmf.rfc4733', { count: 1 }],
      ['sendDtmf.rfc4733', { count: 1 }],
    ]);
    expect(JSON.stringify(t.events)).not.toMatch(/"digit"|Signal=/);
  });

  it.each(['no-telephone-event', 'none'] as const)(
    'without telephone-event (%s) each digit goes as its own INFO, one after the other, none for ","',
    async (dtmf) => {
      const t = await callHarness({ dtmf });
      const { callId } = await t.placeCall();
      t.script.infoAnswer = null;
      t.controls.sendDtmf('1,2');
      await t.settle();
      const infos = () => t.sent('INFO', callId);
      expect(infos()).toHaveLength(1);
      expect(infos()[0].body).toBe('Signal=1\r\nDuration=160');
      expect(infos()[0].header('content-type')).toBe('application/dtmf-relay');
      t.server.respond(infos()[0], 200);
      await t.settle();
      expect(infos().map((m) => m.body)).toEqual([dtmfInfoBody('1'), dtmfInfoBody('2')]);
      expect(t.events.some((e) => e.event === 'sendDtmf.info.fallback')).toBe(true);
      expect(JSON.stringify(t.events)).not.toMatch(/Signal=/);
    },
  );

  it('an INFO that is refused still lets the next digit go', async () => {
    const t = await callHarness({ dtmf: 'none' });
    const { callId } = await t.placeCall();
    t.script.infoAnswer = 405;
    t.controls.sendDtmf('45');
    await t.settle();
    await t.settle();
    expect(t.sent('INFO', callId).map((m) => m.body)).toEqual([dtmfInfoBody('4'), dtmfInfoBody('5')]);
  });

  it('a key pressed while no call is up sends nothing and throws nothing', async () => {
    const t = await callHarness();
    expect(() => t.controls.sendDtmf('5')).not.toThrow();
    await t.settle();
    expect(t.sent('INFO')).toHaveLength(0);
  });
});

describe('swap', () => {
  it('holds the active call, resumes the held one and exchanges the parties', async () => {
    const t = await callHarness();
    const { first, second } = await t.holdAndAnswer();
    expect(t.state.heldParty).toBe('3125550100');
    expect(t.state.party).toBe('Dana (2025550143)');
    const reinvitesBefore = t.reinvites().length;
    await t.controls.swapCalls();
    await t.settle();
    const sentNow = t.reinvites().slice(reinvitesBefore);
    expect(sentNow.map((m) => [m.header('call-id'), direction(m.body)])).toEqual([
      [second.callId, 'sendonly'],
      [first.callId, 'sendrecv'],
    ]);
    expect(t.slots.sessionRef.current).toBe(first.session);
    expect(t.state.party).toBe('3125550100');
    expect(t.state.heldParty).toBe('Dana (2025550143)');
    expect(t.state.onHold).toBe(false);
    expect(t.state.holdChanging).toBe(false);
    // The call now held sends no microphone; the resumed one does, and it is the one heard.
    expect(t.media.legs[1].pc.senders[0].track.enabled).toBe(false);
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(true);
    expect(heardTracks()).toEqual(['far-0']);

    // and back again, as often as the user likes
    for (const [heard, silent] of [
      [1, 0],
      [0, 1],
      [1, 0],
    ]) {
      await t.controls.swapCalls();
      await t.settle();
      expect(heardTracks()).toEqual([`far-${heard}`]);
      expect(t.media.legs[heard].pc.senders[0].track.enabled).toBe(true);
      expect(t.media.legs[silent].pc.senders[0].track.enabled).toBe(false);
    }
    expect(t.alerts).toEqual([]);
  });

  it('keeps the mute of the user across swaps: the resumed call gets it too', async () => {
    const t = await callHarness();
    await t.holdAndAnswer();
    t.controls.toggleMute();
    await t.controls.swapCalls();
    await t.settle();
    expect(t.media.legs.map((l) => l.pc.senders[0].track.enabled)).toEqual([false, false]);
    t.controls.toggleMute();
    expect(t.media.legs.map((l) => l.pc.senders[0].track.enabled)).toEqual([true, false]);
  });

  it.each([
    ['the held call', [200, 481, 200], 'Dana (2025550143)', 'far-1'],
    ['the held call', [200, 408, 200], 'Dana (2025550143)', 'far-1'],
    ['the active call', [481], '3125550100', 'far-0'],
    ['the active call', [408], '3125550100', 'far-0'],
  ])('when %s answers %j it is gone: it ends, the other call goes on, and no "try again"', async (leg, answers, stays, heard) => {
    const t = await callHarness();
    await t.holdAndAnswer();
    const gone = leg === 'the held call' ? t.slots.heldSessionRef.current! : t.slots.sessionRef.current!;
    t.script.reinviteAnswers.push(...answers);
    await t.controls.swapCalls();
    // The scripted caller never ACKs its 200 OK, and SIP.js holds the BYE of an answered call until the
    // ACK or its wait runs out; the wait also ends that call when it is the one that stays.
    if (leg === 'the active call') await jest.advanceTimersByTimeAsync(32000);
    else await t.settle();
    expect(t.alerts).toEqual([]);
    expect(gone.state).toBe('Terminated');
    expect(t.state).toMatchObject({ callState: 'established', party: stays, hasHeld: false, onHold: false, holdChanging: false });
    expect(heardTracks()).toEqual([heard]);
  });

  it('a refused hold leaves the call with its own modifiers: the next renegotiation does not hold it', async () => {
    const t = await callHarness();
    const { second } = await t.holdAndAnswer();
    const active = t.slots.sessionRef.current!;
    const before = active.sessionDescriptionHandlerModifiersReInvite;
    t.script.reinviteAnswers.push(488);
    await t.controls.swapCalls();
    await t.settle();
    expect(t.alerts).toEqual([['Swap failed', 'Could not switch calls. Please try again.']]);
    expect(active.sessionDescriptionHandlerModifiersReInvite).toEqual(before);
    expect(active.sessionDescriptionHandlerModifiersReInvite).not.toContain(holdModifier);
    expect(t.slots.sessionRef.current?.id).toContain(second.callId);
  });

  it('when the second resume fails the first call is put back and "Swap failed" is shown', async () => {
    const t = await callHarness();
    const { second } = await t.holdAndAnswer();
    t.script.reinviteAnswers.push(200, 488, 200);
    await t.controls.swapCalls();
    await t.settle();
    expect(t.alerts).toEqual([['Swap failed', 'Could not switch calls. Please try again.']]);
    expect(t.slots.sessionRef.current?.id).toContain(second.callId);
    expect(direction(t.reinvites(second.callId).at(-1)!.body)).toBe('sendrecv');
    expect(t.state.onHold).toBe(false);
    expect(t.events.map((e) => e.event)).toContain('swapCalls.rolledBack');
  });
});

describe('a microphone switch during calls', () => {
  let opened: Array<{ kind: string; enabled: boolean; id: string; stop: () => void }>;
  beforeEach(() => {
    opened = [];
    const getUserMedia = jest.fn(async () => {
      const track = { kind: 'audio', enabled: true, id: `new-mic-${opened.length}`, stop: jest.fn() };
      opened.push(track);
      return { getAudioTracks: () => [track], getTracks: () => [track] };
    });
    Object.defineProperty(navigator, 'mediaDevices', { value: { getUserMedia }, configurable: true });
  });
  const micOf = (t: CallHarness, leg: number) => t.media.legs[leg].pc.senders[0].track as { id?: string; enabled: boolean };

  it.each([
    ['muted', (t: CallHarness) => t.controls.toggleMute(), (t: CallHarness) => t.controls.toggleMute()],
    ['on hold', (t: CallHarness) => t.controls.toggleHold(), (t: CallHarness) => t.controls.toggleHold()],
  ])('while %s keeps the far ends hearing nothing, and the undo gives the new microphone its voice', async (_name, enter, leave) => {
    const t = await callHarness();
    await t.holdAndAnswer();
    await enter(t);
    await t.settle();
    await t.controls.switchInputDeviceLive('usb-headset');
    // both calls are on the new microphone, and neither far end hears it
    expect([micOf(t, 0).id, micOf(t, 1).id].sort()).toEqual(['new-mic-0', 'new-mic-1']);
    expect([micOf(t, 0).enabled, micOf(t, 1).enabled]).toEqual([false, false]);
    await leave(t);
    await t.settle();
    expect([micOf(t, 0).enabled, micOf(t, 1).enabled]).toEqual([false, true]);
  });
});
