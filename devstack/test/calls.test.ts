import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { createSocket } from 'node:dgram';
import { connect as netConnect } from 'node:net';
import { after, before, describe, it } from 'node:test';
import { api, closeSockets, ctl, eventOf, fails, ok, openSocket, reset, tokenOf } from './helpers.js';

describe('call signals and CRM activity', () => {
  let alice: string;
  before(async () => {
    await reset();
    alice = await tokenOf('alice@acme.test');
  });
  after(closeSockets);

  it('starts and stops on-demand recording only for an extension allowed to', async () => {
    const ext = await ok(api('GET', 'vorn/my/extension', { token: alice }));
    assert.deepEqual(ext.userFeatures, { dndEnabled: false, recordEnabled: true, recordOnDemand: true });
    assert.equal((await ok(api('POST', 'vorn/my/calls/recording', { token: alice, body: { action: 'start' } }))).recording, true);
    assert.equal((await ok(api('POST', 'vorn/my/calls/recording', { token: alice, body: { action: 'stop' } }))).recording, false);
    await fails(api('POST', 'vorn/my/calls/recording', { token: alice, body: { action: 'pause' } }), 400, 'VALIDATION_ERROR');
    const bob = await tokenOf('bob@acme.test');
    assert.equal((await ok(api('GET', 'vorn/my/extension', { token: bob }))).userFeatures.recordOnDemand, false);
    await fails(api('POST', 'vorn/my/calls/recording', { token: bob, body: { action: 'start' } }), 403, 'RECORDING_NOT_ALLOWED');
  });

  it('knows calls announced by push: enrichment reaches the called user only, signals apply once', async () => {
    const mine = openSocket(alice);
    const other = openSocket(await tokenOf('bob@acme.test'));
    await Promise.all([mine.ready, other.ready]);
    const callId = 'kv1-1736089200.42';
    await fails(api('POST', 'vorn/my/calls/decline', { token: alice, body: { callId } }), 404, 'CALL_NOT_FOUND');

    const announced = (await ctl('POST', 'calls/push', { email: 'alice@acme.test', callId, from: '+15125550123' })).body;
    const e = await eventOf(mine, 'caller:enriched', (p) => p.callId === callId);
    assert.deepEqual(e, announced.enriched);
    assert.deepEqual(
      [e.name, e.company, e.connectionId, e.recordType, e.recordId],
      ['Maria Lopez', 'Lopez Family', 'crm_acme', 'contact', 'rec_maria'],
    );
    assert.ok(!('photoUrl' in e), 'blank fields are left out');
    assert.ok(!other.seen.some((x) => x.event === 'caller:enriched'));

    const ack = await ok(
      api('POST', 'vorn/my/calls/push-ack', { token: alice, body: { callId, source: 'test', platform: 'web', appVersion: '0.1.0' } }),
    );
    assert.equal(ack.recorded, true);
    assert.equal(typeof ack.latencyMs, 'number');
    assert.equal((await ok(api('POST', 'vorn/my/calls/push-ack', { token: alice, body: { callId } }))).recorded, false);
    assert.deepEqual(await ok(api('POST', 'vorn/my/calls/decline', { token: alice, body: { callId, deviceId: 'dev-1' } })), {
      applied: true,
      reason: 'declined',
    });
    assert.equal((await ok(api('POST', 'vorn/my/calls/answer-intent', { token: alice, body: { callId } }))).applied, false);
    assert.equal((await ctl('GET', `calls/push/${callId}`)).body.call.declined, true);

    await fails(api('POST', 'vorn/my/calls/answer-intent', { token: alice, body: { callId: 'not a call' } }), 400, 'INVALID_CALL_ID');
    await fails(api('POST', 'vorn/my/calls/decline', { token: alice, body: {} }), 400, 'VALIDATION_ERROR');
    await fails(api('POST', 'vorn/my/calls/decline', { token: await tokenOf('bob@acme.test'), body: { callId } }), 404, 'CALL_NOT_FOUND');
  });

  it("reads a CRM record's activity and keeps notes and tasks added during a call", async () => {
    const ref = { connectionId: 'crm_acme', recordType: 'contact', recordId: 'rec_maria' };
    const q = new URLSearchParams(ref).toString();
    const first = await ok(api('GET', `integrations/crm/activity?${q}`, { token: alice }));
    assert.deepEqual([first.tasks.length, first.notes.length], [2, 1]);
    const note = await ok(api('POST', 'integrations/crm/note', { token: alice, body: { ...ref, body: '  Asked about whitening.  ' } }));
    assert.deepEqual([note.body, note.author], ['Asked about whitening.', 'Alice Archer']);
    await ok(
      api('POST', 'integrations/crm/task', {
        token: alice,
        body: { ...ref, title: 'Send whitening prices', dueAt: '2026-01-09T15:00:00Z' },
      }),
    );
    const later = await ok(api('GET', `integrations/crm/activity?${q}`, { token: alice }));
    assert.equal(later.notes[0].body, 'Asked about whitening.');
    assert.deepEqual(
      [later.tasks[0].title, later.tasks[0].dueAt, later.tasks[0].status],
      ['Send whitening prices', '2026-01-09T15:00:00.000Z', 'open'],
    );

    await fails(
      api('GET', 'integrations/crm/activity?connectionId=crm_acme&recordType=contact', { token: alice }),
      400,
      'VALIDATION_ERROR',
    );
    await fails(
      api('GET', 'integrations/crm/activity?connectionId=crm_acme&recordType=contact&recordId=rec_nobody', { token: alice }),
      404,
      'CRM_RECORD_NOT_FOUND',
    );
    await fails(api('POST', 'integrations/crm/note', { token: alice, body: { ...ref, body: '   ' } }), 400, 'VALIDATION_ERROR');
    await fails(
      api('POST', 'integrations/crm/task', { token: alice, body: { ...ref, title: 'x', dueAt: 'soon' } }),
      400,
      'VALIDATION_ERROR',
    );
  });
});

// Browsers resolve a *.localhost name to both loopback addresses and WebRTC asks a STUN/TURN
// server from the host socket of each family; an address nobody answers on stalls ICE gathering
// until the client gives up waiting (seconds per call).
const LOOPBACK = ['127.0.0.1', '::1'];

function stunBinding(transport: 'udp' | 'tcp', address: string, port: number): Promise<Buffer> {
  const id = randomBytes(12);
  const request = Buffer.concat([Buffer.from([0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xa4, 0x42]), id]);
  return new Promise((resolve, reject) => {
    let close = () => {};
    const timer = setTimeout(() => {
      close();
      reject(new Error(`no STUN answer over ${transport} from [${address}]:${port}`));
    }, 3000);
    const done = (err: Error | null, answer?: Buffer) => {
      clearTimeout(timer);
      close();
      if (err) reject(err);
      else resolve(answer!);
    };
    const onAnswer = (m: Buffer) => {
      if (m.length >= 20 && m.subarray(8, 20).equals(id)) done(null, m);
    };
    if (transport === 'udp') {
      const sock = createSocket(address.includes(':') ? 'udp6' : 'udp4');
      close = () => sock.close();
      sock.on('message', onAnswer).on('error', (e) => done(e));
      sock.send(request, port, address);
    } else {
      const sock = netConnect({ host: address, port }, () => sock.write(request));
      close = () => sock.destroy();
      let buf = Buffer.alloc(0);
      sock
        .on('data', (d) => {
          buf = Buffer.concat([buf, d]);
          onAnswer(buf);
        })
        .on('error', (e) => done(e));
    }
  });
}

describe('ICE servers handed out', () => {
  before(reset);

  it('answer STUN on every loopback address their names resolve to, over each listed transport', async () => {
    const { iceServers } = await ok(api('GET', 'vorn/my/turn-credentials', { token: await tokenOf('alice@acme.test') }));
    const urls: string[] = iceServers.flatMap((s: { urls: string | string[] }) => [s.urls].flat());
    assert.ok(urls.some((u) => u.startsWith('stun:')) && urls.some((u) => u.startsWith('turn:')), urls.join(' '));
    for (const url of urls) {
      const m = /^(stun|turn):([^:?]+):(\d+)(?:\?transport=(udp|tcp))?$/.exec(url);
      assert.ok(m, `unexpected ICE server URL ${url}`);
      const [, , host, port, transport = 'udp'] = m;
      const addresses = host === 'localhost' || host.endsWith('.localhost') ? LOOPBACK : [host];
      for (const address of addresses) {
        const answer = await stunBinding(transport as 'udp' | 'tcp', address, Number(port));
        assert.equal(answer.readUInt16BE(0), 0x0101, `${url} via [${address}] answers a binding success`);
      }
    }
  });
});
