// Blind and attended transfers, the transfer screen's hold and the far end's REFER, on real SIP.js
// sessions over the scripted peer, with fake timers.
import { sdpDirection as direction, heardTracks, setUpCallTests } from '../testing/callTestSetup';
import { callHarness, type CallHarness } from '../testing/callHarness';
import type { ParsedSip } from '../testing/scriptedSip';
import { ATTENDED_TRANSFER_FAILED_MESSAGE, BLIND_TRANSFER_BYE_MAX_WAIT_MS, sipfragStatus } from './transfer';

jest.mock('../diagnostics/telemetry', () => ({ breadcrumb: jest.fn(), report: jest.fn(), setTag: jest.fn() }));
jest.mock('../frame', () => jest.requireActual('../testing/frameStandIn').callFrameStandIn());

setUpCallTests();

describe('sipfrag status', () => {
  it.each([
    ['SIP/2.0 200 OK\r\n', 200],
    ['SIP/2.0 100 Trying', 100],
    ['Via: x\r\nSIP/2.0 486 Busy Here\r\n', 486],
    ['SIP/2.0 OK', 0],
    ['HTTP/1.1 200 OK', 0],
    ['', 0],
    [null, 0],
  ])('%p → %p', (body, code) => {
    expect(sipfragStatus(body)).toBe(code);
  });
});

function notify(t: CallHarness, invite: ParsedSip, cseq: number, sipfrag: string) {
  t.server.inDialog('NOTIFY', {
    ...t.farDialog(invite),
    cseq,
    headers: [
      'Event: refer',
      `Subscription-State: ${/^SIP\/2\.0 [12]\d\d/.test(sipfrag) ? 'active;expires=60' : 'terminated;reason=noresource'}`,
    ],
    body: sipfrag,
    contentType: 'message/sipfrag;version=2.0',
  });
}

describe('blind transfer', () => {
  it('sends REFER to the target; a NOTIFY with 100 ends nothing, one with 200 ends the call at once', async () => {
    const t = await callHarness();
    const { callId, invite } = await t.placeCall();
    await t.transfers.blindTransfer(' 1003 ');
    const refer = t.sent('REFER', callId)[0];
    expect(refer.header('refer-to')).toBe('sip:1003@korvanet.localhost');
    notify(t, invite, 10, 'SIP/2.0 100 Trying\r\n');
    await t.settle();
    expect(t.sent('BYE')).toHaveLength(0);
    notify(t, invite, 11, 'SIP/2.0 200 OK\r\n');
    await t.settle();
    expect(t.sent('BYE', callId)).toHaveLength(1);
    expect(t.events.find((e) => e.event === 'blindTransfer.bye')?.data).toEqual({ why: 'notify-200' });
  });

  it.each([
    ['no NOTIFY', null],
    ['a malformed sipfrag', 'garbage'],
  ])('with %s the call is ended by the 2 s timer, once', async (_name, body) => {
    const t = await callHarness();
    const { callId, invite } = await t.placeCall();
    await t.transfers.blindTransfer('1003');
    if (body) notify(t, invite, 10, body);
    await jest.advanceTimersByTimeAsync(BLIND_TRANSFER_BYE_MAX_WAIT_MS - 1);
    expect(t.sent('BYE')).toHaveLength(0);
    await jest.advanceTimersByTimeAsync(1);
    expect(t.sent('BYE', callId)).toHaveLength(1);
    expect(t.events.find((e) => e.event === 'blindTransfer.bye')?.data).toEqual({ why: 'timeout' });
  });

  it('a NOTIFY reporting failure keeps the call, resumes it and says the transfer failed', async () => {
    const t = await callHarness();
    const { callId, invite } = await t.placeCall();
    await t.transfers.beginTransferHold();
    expect(t.state.onHold).toBe(true);
    await t.transfers.blindTransfer('1003');
    notify(t, invite, 10, 'SIP/2.0 486 Busy Here\r\n');
    await t.settle();
    await jest.advanceTimersByTimeAsync(BLIND_TRANSFER_BYE_MAX_WAIT_MS * 2);
    expect(t.sent('BYE')).toHaveLength(0);
    expect(t.alerts).toEqual([['Transfer failed', 'The transfer was refused (486). You are still connected to the call.']]);
    expect(t.state.callState).toBe('established');
    expect(t.state.onHold).toBe(false);
    expect(direction(t.reinvites(callId).at(-1)!.body)).toBe('sendrecv');
  });

  it.each([403, 405])('a REFER answered %p keeps the call and resumes it after the screen held it', async (code) => {
    const t = await callHarness();
    const { callId } = await t.placeCall();
    t.script.referAnswer = code;
    await t.transfers.beginTransferHold();
    await expect(t.transfers.blindTransfer('1003')).resolves.toBeUndefined();
    await t.settle();
    expect(t.alerts).toEqual([['Transfer failed', `The transfer was refused (${code}). You are still connected to the call.`]]);
    expect(t.sent('BYE')).toHaveLength(0);
    expect(t.state.onHold).toBe(false);
    expect(t.reinvites(callId).map((m) => direction(m.body))).toEqual(['sendonly', 'sendrecv']);
  });

  it('two quick presses send one REFER; without a call it fails with the call text', async () => {
    const t = await callHarness();
    await expect(t.transfers.blindTransfer('1003')).rejects.toThrow('No active call to transfer');
    const { callId } = await t.placeCall();
    await Promise.all([t.transfers.blindTransfer('1003'), t.transfers.blindTransfer('1003')]);
    expect(t.sent('REFER', callId)).toHaveLength(1);
  });
});

describe('attended transfer', () => {
  it('consults the target with the first call held, then REFERs with Replaces and Referred-By', async () => {
    const t = await callHarness();
    const first = await t.placeCall('3125550100');
    await t.transfers.beginTransferHold();
    await t.transfers.startConsult('1003');
    await t.settle();
    expect(t.state.consultState).toBe('established');
    expect(t.state.consultParty).toBe('1003');
    const consultInvite = t
      .sent('INVITE')
      .filter((m) => m.startLine.startsWith('INVITE sip:1003@'))
      .at(-1)!;
    expect(await t.transfers.completeAttendedTransfer()).toBe(true);
    const refer = t.sent('REFER', first.callId)[0];
    const referTo = decodeURIComponent(refer.header('refer-to')!);
    expect(referTo).toContain(`Replaces=${consultInvite.header('call-id')}`);
    expect(referTo).toContain('to-tag=far-');
    expect(referTo).toMatch(/from-tag=[^;&>]+/);
    expect(refer.header('referred-by')).toBe('<sip:1001@korvanet.localhost>');
    expect(t.events.find((e) => e.event === 'attendedTransfer.complete')?.data).toEqual({ outcome: 'accepted' });
  });

  it('plays the consulted party while the consult is up, and the first call again once it ends', async () => {
    const t = await callHarness();
    await t.placeCall('3125550100');
    expect(heardTracks()).toEqual(['far-0']);
    await t.transfers.startConsult('1003');
    await t.settle();
    expect(heardTracks()).toEqual(['far-1']);
    // the first caller, on hold, hears nothing of the user meanwhile
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(false);
    await t.transfers.cancelConsult();
    await t.settle();
    expect(heardTracks()).toEqual(['far-0']);
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(true);
  });

  it('once completed, the target reaching the transferee ends the first call and nothing is resumed', async () => {
    const t = await callHarness();
    const first = await t.placeCall('3125550100');
    await t.transfers.startConsult('1003');
    await t.settle();
    const consult = t
      .sent('INVITE')
      .filter((m) => m.startLine.startsWith('INVITE sip:1003@'))
      .at(-1)!;
    expect(await t.transfers.completeAttendedTransfer()).toBe(true);
    const reinvitesBefore = t.reinvites(first.callId).length;
    // the target takes the transferee's new call and ends the consult leg
    t.server.inDialog('BYE', { ...t.farDialog(consult), cseq: 2 });
    notify(t, first.invite, 10, 'SIP/2.0 200 OK\r\n');
    await t.settle();
    expect(t.reinvites(first.callId)).toHaveLength(reinvitesBefore);
    expect(t.sent('BYE', first.callId)).toHaveLength(1);
    expect(t.events.find((e) => e.event === 'attendedTransfer.bye')?.data).toEqual({ why: 'notify-200' });
    expect(t.state).toMatchObject({ callState: 'idle', consultState: 'idle' });
  });

  it('once completed, a NOTIFY reporting failure puts the user back on the first call', async () => {
    const t = await callHarness();
    const first = await t.placeCall('3125550100');
    await t.transfers.startConsult('1003');
    await t.settle();
    expect(await t.transfers.completeAttendedTransfer()).toBe(true);
    notify(t, first.invite, 10, 'SIP/2.0 486 Busy Here\r\n');
    await t.settle();
    expect(t.alerts).toEqual([['Transfer failed', ATTENDED_TRANSFER_FAILED_MESSAGE]]);
    expect(t.sent('BYE', first.callId)).toHaveLength(0);
    expect(t.state).toMatchObject({ callState: 'established', consultState: 'idle', onHold: false });
    expect(heardTracks()).toEqual(['far-0']);
  });

  it('completing while the consult still rings says "Transfer not ready" and sends nothing', async () => {
    const t = await callHarness();
    await t.placeCall();
    t.script.answerInvite = (req) => (req.startLine.startsWith('INVITE sip:1003@') ? 180 : 200);
    await t.transfers.startConsult('1003');
    await t.settle();
    expect(t.state.consultState).toBe('ringing');
    expect(await t.transfers.completeAttendedTransfer()).toBe(false);
    expect(t.alerts).toEqual([['Transfer not ready', 'Wait for the consult call to connect before completing the transfer.']]);
    expect(t.sent('REFER')).toHaveLength(0);
  });

  it('a REFER that gets no answer within 8 s counts as done', async () => {
    const t = await callHarness();
    await t.placeCall();
    await t.transfers.startConsult('1003');
    await t.settle();
    t.script.referAnswer = null;
    const done = t.transfers.completeAttendedTransfer();
    await jest.advanceTimersByTimeAsync(8000);
    expect(await done).toBe(true);
    expect(t.events.find((e) => e.event === 'attendedTransfer.complete')?.data).toEqual({ outcome: 'pending' });
  });

  it('a refused REFER ends the consult and puts the user back on the original call', async () => {
    const t = await callHarness();
    const first = await t.placeCall();
    await t.transfers.startConsult('1003');
    await t.settle();
    t.script.referAnswer = 403;
    expect(await t.transfers.completeAttendedTransfer()).toBe(false);
    await t.settle();
    expect(t.alerts).toEqual([['Transfer failed', ATTENDED_TRANSFER_FAILED_MESSAGE]]);
    expect(t.state.consultState).toBe('idle');
    expect(t.state.onHold).toBe(false);
    expect(direction(t.reinvites(first.callId).at(-1)!.body)).toBe('sendrecv');
  });

  it.each([
    [500, 'Consult call failed'],
    [480, 'Unavailable'],
  ])('a consult target answering %p shows %p and the first call is resumed', async (code, title) => {
    const t = await callHarness();
    const first = await t.placeCall();
    t.script.answerInvite = (req) => (req.startLine.startsWith('INVITE sip:1003@') ? code : 200);
    await t.transfers.startConsult('1003');
    await t.settle();
    expect(t.alerts.map(([a]) => a)).toEqual([title]);
    expect(t.state.consultState).toBe('idle');
    expect(t.state.consultParty).toBe('');
    expect(t.state.onHold).toBe(false);
    expect(t.reinvites(first.callId).map((m) => direction(m.body))).toEqual(['sendonly', 'sendrecv']);
  });

  it('cancelling a consult ends the leg and resumes the first call (unless it was held before)', async () => {
    const t = await callHarness();
    const first = await t.placeCall();
    await t.transfers.startConsult('1003');
    await t.settle();
    await t.transfers.cancelConsult();
    await t.settle();
    expect(t.state.consultState).toBe('idle');
    expect(t.state.onHold).toBe(false);
    expect(t.reinvites(first.callId).map((m) => direction(m.body))).toEqual(['sendonly', 'sendrecv']);

    await t.controls.toggleHold();
    await t.transfers.startConsult('1004');
    await t.settle();
    await t.transfers.cancelConsult();
    await t.settle();
    expect(t.state.onHold).toBe(true);
    expect(t.events.some((e) => e.event === 'startConsult.alreadyHeld')).toBe(true);
  });

  it('a second consult while one runs is refused', async () => {
    const t = await callHarness();
    await t.placeCall();
    const a = t.transfers.startConsult('1003');
    await expect(t.transfers.startConsult('1004')).rejects.toThrow('Consult already in progress');
    await a;
  });
});

describe('a REFER from the far end', () => {
  const refer = (t: CallHarness, invite: ParsedSip, referTo: string, cseq = 5) =>
    t.server.inDialog('REFER', {
      ...t.farDialog(invite),
      cseq,
      headers: [`Refer-To: ${referTo}`, 'Referred-By: <sip:1002@korvanet.localhost>'],
    });
  const referAnswer = (t: CallHarness) =>
    t.server.received.find((m) => m.statusCode !== null && /REFER/.test(m.header('cseq') ?? ''))?.statusCode;
  const notifies = (t: CallHarness, callId: string) => t.sent('NOTIFY', callId).map((m) => m.body.trim());
  const newInvites = (t: CallHarness) => t.sent('INVITE').filter((m) => !/;tag=/.test(m.header('to') ?? ''));

  it.each([
    ['a target outside the service', 'the call', '<sip:19005550100@elsewhere.example>'],
    ['an address of another host', 'the call', '<sip:19005550100@10.0.0.9>'],
    ['a device contact without Replaces', 'the call', '<sip:x7k2@q9w8e7.invalid;transport=ws>'],
    ['an emergency number', 'the call', '<sip:911@korvanet.localhost>'],
    ['a target of the service', 'the consult leg', '<sip:1004@korvanet.localhost>'],
    ['a target of the service', 'the held call', '<sip:1004@korvanet.localhost>'],
  ])('to %s on %s is refused 403, keeps the call and dials nothing', async (_what, leg, referTo) => {
    const t = await callHarness();
    let invite: ParsedSip;
    if (leg === 'the held call') {
      invite = (await t.holdAndAnswer()).first.invite;
    } else {
      invite = (await t.placeCall()).invite;
      if (leg === 'the consult leg') {
        await t.transfers.startConsult('1003');
        await t.settle();
        invite = newInvites(t).at(-1)!;
      }
    }
    const invitesBefore = t.sent('INVITE').length;
    const before = { ...t.state };
    refer(t, invite, referTo);
    await t.settle();
    expect(referAnswer(t)).toBe(403);
    await jest.advanceTimersByTimeAsync(1000);
    expect(t.sent('INVITE')).toHaveLength(invitesBefore);
    expect(t.sent('BYE')).toHaveLength(0);
    expect(t.state).toEqual(before);
  });

  it('on the established call is followed: the target is called, the transferor hears how it goes, the old call ends once the new one is up', async () => {
    const t = await callHarness();
    const first = await t.placeCall('1002');
    expect(heardTracks()).toEqual(['far-0']);
    t.script.answerInvite = (req) => (req.startLine.startsWith('INVITE sip:1003@') ? 180 : 200);
    refer(t, first.invite, '<sip:1003@korvanet.localhost>');
    await t.settle();
    expect(referAnswer(t)).toBe(202);
    const follow = newInvites(t).at(-1)!;
    expect(follow.startLine).toBe('INVITE sip:1003@korvanet.localhost SIP/2.0');
    expect(follow.header('referred-by')).toBe('<sip:1002@korvanet.localhost>');
    expect(t.state).toMatchObject({ callState: 'ringing', party: '1003', number: '1003', direction: 'outbound' });
    // the old call no longer carries the user's voice, and still plays until the new one answers
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(false);
    expect(t.sent('BYE', first.callId)).toHaveLength(0);
    expect(notifies(t, first.callId)).toEqual(['SIP/2.0 100 Trying', 'SIP/2.0 180 Ringing']);

    t.server.respond(follow, 200, { body: follow.body, toTag: `far-${follow.header('call-id')}` });
    await t.settle();
    expect(notifies(t, first.callId).at(-1)).toBe('SIP/2.0 200 OK');
    expect(t.sent('BYE', first.callId)).toHaveLength(1);
    expect(t.state).toMatchObject({ callState: 'established', party: '1003' });
    expect(heardTracks()).toEqual(['far-1']);
    // the far end's BYE crossing ours changes nothing on screen
    await jest.advanceTimersByTimeAsync(2000);
    expect(t.state.callState).toBe('established');
  });

  it.each([
    ['the number SIP.js names the consulted party by', '"1003"', { party: '1003', number: '1003' }],
    ['a consulted party with a name', '"Erin Evans"', { party: 'Erin Evans', number: null }],
  ])(
    'with Replaces (an attended transfer) calls the consulted device with that header, showing %s, then whom the edge asserts',
    async (_what, name, shown) => {
      const t = await callHarness();
      const first = await t.placeCall('1002');
      t.script.answerInvite = (req) => (req.header('replaces') ? null : 200);
      refer(t, first.invite, `${name} <sip:x7k2@q9w8e7.invalid;transport=ws?Replaces=consult-1%3Bto-tag%3Dabc%3Bfrom-tag%3Ddef>`);
      await t.settle();
      const follow = newInvites(t).at(-1)!;
      expect(follow.startLine).toBe('INVITE sip:x7k2@q9w8e7.invalid;transport=ws SIP/2.0');
      expect(follow.header('replaces')).toBe('consult-1;to-tag=abc;from-tag=def');
      // the device's random contact name is never shown
      expect(t.state).toMatchObject({ callState: 'ringing', ...shown });
      t.server.respond(follow, 200, {
        body: follow.body,
        toTag: `far-${follow.header('call-id')}`,
        headers: ['P-Asserted-Identity: "Erin Evans" <sip:1003@korvanet.localhost>'],
      });
      await t.settle();
      expect(t.state).toMatchObject({ callState: 'established', party: 'Erin Evans (1003)', number: '1003' });
      expect(t.sent('BYE', first.callId)).toHaveLength(1);
    },
  );

  it('whose target refuses brings the user back to the call, heard and with the microphone on', async () => {
    const t = await callHarness();
    const first = await t.placeCall('1002');
    const party = t.state.party;
    t.script.answerInvite = (req) => (req.startLine.startsWith('INVITE sip:1003@') ? 486 : 200);
    refer(t, first.invite, '<sip:1003@korvanet.localhost>');
    await t.settle();
    expect(notifies(t, first.callId).at(-1)).toBe('SIP/2.0 486 Busy Here');
    expect(t.alerts.map(([a]) => a)).toEqual(['Busy']);
    expect(t.slots.sessionRef.current).toBe(first.session);
    expect(t.state).toMatchObject({ callState: 'established', party, onHold: false });
    expect(t.media.legs[0].pc.senders[0].track.enabled).toBe(true);
    expect(heardTracks()).toEqual(['far-0']);
    expect(t.sent('BYE')).toHaveLength(0);
  });

  it('hung up by the user while the target rings ends the old call as well', async () => {
    const t = await callHarness();
    const first = await t.placeCall('1002');
    t.script.answerInvite = (req) => (req.startLine.startsWith('INVITE sip:1003@') ? 180 : 200);
    refer(t, first.invite, '<sip:1003@korvanet.localhost>');
    await t.settle();
    t.engine!.hangup();
    await t.settle();
    const follow = newInvites(t).at(-1)!;
    t.server.respond(follow, 487);
    await t.settle();
    expect(t.sent('CANCEL')).toHaveLength(1);
    expect(t.sent('BYE', first.callId)).toHaveLength(1);
    expect(t.state.callState).toBe('idle');
  });
});

describe('an INVITE with Replaces', () => {
  it('naming the current call takes its place: answered at once, the old leg ended', async () => {
    const t = await callHarness();
    const { session, callId } = await t.placeCall();
    const d = session.dialog!;
    const next = t.server.invite({ fromUser: '2025550143', headers: [`Replaces: ${callId};to-tag=${d.localTag};from-tag=${d.remoteTag}`] });
    await t.settle();
    expect(t.finalsFor(next.callId)).toEqual([200]);
    expect(t.sent('BYE', callId)).toHaveLength(1);
    expect(t.state.pending).toBeNull();
    expect(t.state).toMatchObject({ callState: 'established', party: '2025550143', direction: 'inbound' });
  });

  it.each([
    ['another Call-ID', (c: string, l: string, r: string) => `other-${c};to-tag=${l};from-tag=${r}`],
    ['swapped tags', (c: string, l: string, r: string) => `${c};to-tag=${r};from-tag=${l}`],
    ['no tags', (c: string) => c],
  ])('with %s is an ordinary waiting call', async (_name, header) => {
    const t = await callHarness();
    const { session, callId } = await t.placeCall();
    const d = session.dialog!;
    const next = t.server.invite({ fromUser: '2025550143', headers: [`Replaces: ${header(callId, d.localTag, d.remoteTag)}`] });
    await t.settle();
    expect(t.finalsFor(next.callId)).toEqual([]);
    expect(t.state.pending?.from).toBe('2025550143');
    expect(t.sent('BYE')).toHaveLength(0);
  });
});
