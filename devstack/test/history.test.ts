import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { createSocket } from 'node:dgram';
import { api, ctl, fails, fetchStored, ok, reset, tokenOf } from './helpers.js';

/** Sends a call report as the SIP edge does and waits for the service's 200 OK. */
function reportCall(body: string, callId: string): Promise<string> {
  const socket = createSocket('udp4');
  const message = [
    'MESSAGE sip:cdr@127.0.0.1:5095 SIP/2.0',
    'Via: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bKtest' + callId,
    'From: <sip:edge@korvanet.localhost>;tag=e1',
    'To: <sip:cdr@korvanet.localhost>',
    `Call-ID: ${callId}`,
    'CSeq: 10 MESSAGE',
    'Content-Type: text/plain',
    `Content-Length: ${Buffer.byteLength(body)}`,
    '',
    body,
  ].join('\r\n');
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      socket.close();
      reject(new Error('no answer to the call report'));
    }, 3000);
    socket.on('message', (m) => {
      clearTimeout(timer);
      socket.close();
      resolve(m.toString());
    });
    socket.send(message, 5095, '127.0.0.1');
  });
}

/** Channels and sample width of a PCM WAV, read from its header. */
function wavFormat(b: Buffer) {
  assert.equal(b.subarray(0, 4).toString('latin1'), 'RIFF');
  assert.equal(b.subarray(8, 12).toString('latin1'), 'WAVE');
  assert.equal(b.readUInt32LE(40), b.length - 44, 'data chunk covers the rest of the file');
  return { format: b.readUInt16LE(20), channels: b.readUInt16LE(22), bits: b.readUInt16LE(34) };
}

describe('call history, recordings, insights and follow-ups', () => {
  let alice: string;
  before(async () => {
    await reset();
    alice = await tokenOf('alice@acme.test');
  });

  it("lists the extension's records newest first and reads one by id", async () => {
    const d = await ok(api('GET', 'vorn/my/cdrs?limit=50', { token: alice }));
    assert.equal(d.degraded, false);
    assert.ok(d.records.length >= 8);
    const dates = d.records.map((r: any) => r.callDate);
    assert.deepEqual(dates, [...dates].sort().reverse());
    assert.ok(
      d.records.every((r: any) => !('orgId' in r) && !('extensionId' in r) && typeof r.billsec === 'number' && 'recordingPath' in r),
    );
    const kinds = new Set(
      d.records.map(
        (r: any) => `${r.direction}/${r.billsec === 0}/${r.metadata?.outcome ?? ''}${r.metadata?.analyticsBlocked ? 'blocked' : ''}`,
      ),
    );
    for (const k of ['inbound/true/', 'inbound/true/declined', 'outbound/true/blocked', 'null/false/', 'outbound/false/'])
      assert.ok(kinds.has(k), k);
    assert.equal((await ok(api('GET', 'vorn/my/cdrs?limit=2', { token: alice }))).records.length, 2);

    const one = await ok(api('GET', 'vorn/my/cdrs/cdr_1001_08', { token: alice }));
    assert.deepEqual([one.record.transferredByExtension, one.record.origCaller, one.degraded], ['1002', '+15125550167', false]);

    await fails(api('GET', 'vorn/my/cdrs/cdr_1002_01', { token: alice }), 404, 'CDR_NOT_FOUND');
    await fails(api('GET', 'vorn/my/cdrs?limit=0', { token: alice }), 400, 'VALIDATION_ERROR');
    await fails(api('GET', 'vorn/my/cdrs', { token: await tokenOf('dave@acme.test') }), 403, 'PRODUCT_NOT_ENABLED');

    await ctl('POST', 'cdrs', { degraded: true });
    assert.equal((await ok(api('GET', 'vorn/my/cdrs', { token: alice }))).degraded, true);
    await ctl('POST', 'cdrs', { degraded: false });
  });

  it('hands out a signed recording address that downloads a stereo 16-bit WAV', async () => {
    const d = await ok(api('GET', 'vorn/cdrs/cdr_1001_01/recording/audio', { token: alice }));
    assert.equal(d.scope, 'master');
    const file = await fetchStored(d.url);
    assert.equal(file.status, 200);
    assert.equal(file.headers['content-type'], 'audio/wav');
    assert.deepEqual(wavFormat(file.raw), { format: 1, channels: 2, bits: 16 });
    const forged = new URL(d.url);
    forged.searchParams.set('X-Signature', '0'.repeat(32));
    assert.equal((await fetchStored(forged.toString())).status, 404);
    assert.equal((await ok(api('GET', 'vorn/cdrs/cdr_1001_07/recording/audio', { token: alice }))).scope, 'segments');

    await fails(api('GET', 'vorn/cdrs/cdr_1001_02/recording/audio', { token: alice }), 404, 'RECORDING_NOT_FOUND');
    await fails(api('GET', 'vorn/cdrs/cdr_1002_02/recording/audio', { token: alice }), 403, 'CDR_ACCESS_DENIED');
    await fails(api('GET', 'vorn/cdrs/nope/recording/audio', { token: alice }), 404, 'CDR_NOT_FOUND');
  });

  it('answers insights, and a transcript in progress completes for a client that keeps polling', async () => {
    const done = await ok(api('GET', 'vorn/cdrs/cdr_1001_01/insights', { token: alice }));
    assert.equal(done.status, 'completed');
    assert.equal(done.sentiment.label, 'positive');
    assert.ok(done.transcript.segments.every((s: any) => typeof s.speaker === 'string' && typeof s.start === 'number' && s.text));
    const seen: string[] = [];
    for (let i = 0; i < 4; i++) seen.push((await ok(api('GET', 'vorn/cdrs/cdr_1001_07/insights', { token: alice }))).status);
    assert.deepEqual(seen, ['processing', 'processing', 'completed', 'completed']);
    const final = await ok(api('GET', 'vorn/cdrs/cdr_1001_07/insights', { token: alice }));
    assert.equal(final.transcript.segments[0].speaker, 'caller');
    assert.equal(final.coversWholeCall, false);
    await fails(api('GET', 'vorn/cdrs/cdr_1001_02/insights', { token: alice }), 404, 'INSIGHTS_NOT_FOUND');
  });

  it('ticks follow-ups off: the per-call list and the open list both show it', async () => {
    const before = (await ok(api('GET', 'vorn/my/follow-ups', { token: alice }))).rows;
    assert.deepEqual(before.map((r: any) => r.followUp.id).sort(), ['fu_1', 'fu_3']);
    assert.deepEqual(Object.keys(before[0]).sort(), ['callCallee', 'callCaller', 'callRecordedAt', 'callUniqueid', 'followUp']);
    const p = await ok(api('PATCH', 'vorn/cdrs/cdr_1001_01/follow-ups/fu_1', { token: alice, body: { done: true } }));
    assert.equal(p.followUp.done, true);
    const call = (await ok(api('GET', 'vorn/cdrs/cdr_1001_01/follow-ups', { token: alice }))).followUps;
    assert.deepEqual(
      call.map((f: any) => [f.id, f.done]),
      [
        ['fu_1', true],
        ['fu_2', true],
      ],
    );
    assert.deepEqual(
      (await ok(api('GET', 'vorn/my/follow-ups', { token: alice }))).rows.map((r: any) => r.followUp.id),
      ['fu_3'],
    );
    await ok(api('PATCH', 'vorn/cdrs/cdr_1001_01/follow-ups/fu_2', { token: alice, body: { done: false } }));
    assert.ok((await ok(api('GET', 'vorn/my/follow-ups', { token: alice }))).rows.some((r: any) => r.followUp.id === 'fu_2'));

    await fails(api('PATCH', 'vorn/cdrs/cdr_1001_01/follow-ups/fu_1', { token: alice, body: { done: 'yes' } }), 400, 'VALIDATION_ERROR');
    await fails(api('PATCH', 'vorn/cdrs/cdr_1001_01/follow-ups/fu_9', { token: alice, body: { done: true } }), 404, 'FOLLOW_UP_NOT_FOUND');
    await fails(api('GET', 'vorn/cdrs/cdr_1002_02/follow-ups', { token: alice }), 403, 'CDR_ACCESS_DENIED');
  });

  it('reports the AI feature per organisation', async () => {
    assert.equal((await ok(api('GET', 'vorn/limits', { token: alice }))).features.aiNlp, true);
    const birch = (await ok(api('POST', 'auth/switch-organization', { token: alice, body: { organizationId: 'org_birch' } }))).token;
    const limits = await ok(api('GET', 'vorn/limits', { token: birch }));
    assert.equal(limits.features.aiNlp, false);
    await fails(api('GET', 'vorn/my/follow-ups', { token: birch }), 403, 'FEATURE_NOT_ENABLED');
    await fails(api('GET', 'vorn/cdrs/cdr_2001_01/follow-ups', { token: birch }), 403, 'FEATURE_NOT_ENABLED');
    assert.deepEqual(
      (await ok(api('GET', 'vorn/my/cdrs', { token: birch }))).records.map((r: any) => r.id),
      ['cdr_2001_01'],
    );
  });
});

describe('call reports from the SIP edge', () => {
  let alice: string;
  let bob: string;
  before(async () => {
    await reset();
    alice = await tokenOf('alice@acme.test');
    bob = await tokenOf('bob@acme.test');
  });

  it('records a declined call for both parties, once per report, and ignores an unreadable one', async () => {
    const t0 = Date.now() / 1000 - 10;
    const body = `event=failed\ncaller=1001\ncallee=1002\ncallid=sipcall-1@host\nt0=${t0}\nt1=${t0 + 4}\ncode=603\n`;
    const answer = await reportCall(body, 'report-1');
    assert.match(answer, /^SIP\/2.0 200 OK\r\n/);
    assert.match(answer, /\r\nTo: <sip:cdr@korvanet\.localhost>;tag=/);
    await reportCall(body, 'report-1');
    await reportCall('event=answered\ncaller=\ncallee=1002\n', 'report-2');
    const mine = async (token: string) =>
      (await ok(api('GET', 'vorn/my/cdrs?limit=200', { token }))).records.filter((r: any) => r.callId === 'sipcall-1@host');
    const [inbound] = await mine(bob);
    assert.equal((await mine(bob)).length, 1);
    assert.deepEqual(
      [inbound.direction, inbound.billsec, inbound.metadata, inbound.src, inbound.remoteParty],
      ['inbound', 0, { outcome: 'declined' }, '1001', '1001'],
    );
    assert.equal(Date.parse(inbound.callDate), Math.round(t0 * 1000));
    assert.deepEqual(
      (await mine(alice)).map((r: any) => [r.direction, r.dst, r.billsec, r.metadata]),
      [['outbound', '1002', 0, {}]],
    );
    assert.equal((await ok(api('GET', `vorn/my/cdrs/${inbound.id}`, { token: bob }))).record.id, inbound.id);
  });

  it('never gives an answered call 0 seconds', async () => {
    const t0 = Date.now() / 1000 - 5;
    await reportCall(`event=answered\ncaller=1002\ncallee=1001\ncallid=sipcall-2\nt0=${t0}\nta=${t0 + 1}\nt1=${t0 + 1.2}\n`, 'report-3');
    const [r] = (await ok(api('GET', 'vorn/my/cdrs?limit=200', { token: alice }))).records.filter((x: any) => x.callId === 'sipcall-2');
    assert.deepEqual([r.direction, r.billsec, r.isInternal], ['inbound', 1, true]);
  });
});

describe('voicemail', () => {
  let alice: string;
  before(async () => {
    await reset();
    alice = await tokenOf('alice@acme.test');
  });

  it('lists the box with its unread count and keeps read marks and deletions', async () => {
    const list = await api('GET', 'vorn/voicemail/messages', { token: alice });
    assert.equal(list.body.meta.unreadCount, 2);
    assert.deepEqual(
      list.body.data.map((m: any) => m.id),
      ['vm_1001_1', 'vm_1001_2', 'vm_1001_3'],
    );
    assert.deepEqual(Object.keys(list.body.data[0]).sort(), [
      'callerName',
      'callerNumber',
      'durationSeconds',
      'id',
      'isRead',
      'recordedAt',
      'transcription',
      'transcriptionStatus',
    ]);

    assert.equal((await ok(api('PATCH', 'vorn/voicemail/messages/vm_1001_1', { token: alice, body: { is_read: true } }))).isRead, true);
    await ok(api('DELETE', 'vorn/voicemail/messages/vm_1001_2', { token: alice }));
    const after = await api('POST', 'vorn/voicemail/sync', { token: alice, body: {} });
    assert.equal(after.body.meta.unreadCount, 0);
    assert.deepEqual(
      after.body.data.map((m: any) => m.id),
      ['vm_1001_1', 'vm_1001_3'],
    );

    await fails(api('DELETE', 'vorn/voicemail/messages/vm_1001_2', { token: alice }), 404, 'VOICEMAIL_NOT_FOUND');
    await fails(api('PATCH', 'vorn/voicemail/messages/vm_1002_1', { token: alice, body: { is_read: true } }), 404, 'VOICEMAIL_NOT_FOUND');
    await fails(api('PATCH', 'vorn/voicemail/messages/vm_1001_1', { token: alice, body: {} }), 400, 'VALIDATION_ERROR');
  });

  it("serves a message's audio as a mono WAV", async () => {
    const { url } = await ok(api('GET', 'vorn/voicemail/messages/vm_1001_3/audio', { token: alice }));
    const file = await fetchStored(url);
    assert.equal(file.status, 200);
    assert.deepEqual(wavFormat(file.raw), { format: 1, channels: 1, bits: 16 });
  });

  it("changes the PIN with the server's own refusals, and the new PIN holds", async () => {
    const refusals: [unknown, string][] = [
      ['12a4', 'Your PIN can only contain numbers.'],
      ['123', 'Voicemail PIN must be 4–10 digits.'],
      ['12345678901', 'Voicemail PIN must be 4–10 digits.'],
      ['1001', 'Your voicemail PIN can’t be your extension number.'],
    ];
    for (const [pin, message] of refusals) {
      const r = await fails(api('PUT', 'vorn/voicemail/my-pin', { token: alice, body: { pin } }), 400, 'VOICEMAIL_PIN_INVALID');
      assert.equal(r.body.message, message);
    }
    await fails(api('PUT', 'vorn/voicemail/my-pin', { token: alice, body: { pin: 4826 } }), 400, 'VALIDATION_ERROR');
    await ok(api('PUT', 'vorn/voicemail/my-pin', { token: alice, body: { pin: '9081726354' } }));
    const ext = (await ctl('GET', 'state/extensions')).body.extensions.find((e: any) => e.id === 'ext_1001');
    assert.equal(ext.voicemailPin, '9081726354');

    const root = await tokenOf('root@acme.test');
    const off = await fails(api('PUT', 'vorn/voicemail/my-pin', { token: root, body: { pin: '2468' } }), 404, 'VOICEMAIL_NOT_CONFIGURED');
    assert.equal(off.body.message, 'Voicemail is not set up for your extension.');
  });
});
