// The messaging switches of the test control: an inbound text, a status change and a teammate's
// presence reach the organisation's sockets and the stored state; uploaded media are served.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { api, closeSockets, ctl, eventOf, fetchStored, login, multipart, ok, openSocket, reset } from './helpers.js';

const MARIA = '+15125550123:+15125550100';
const enc = encodeURIComponent;

describe('messaging test control', () => {
  let token: string;
  before(async () => {
    await reset();
    token = (await login('alice@acme.test')).token;
  });
  after(closeSockets);

  it('an inbound text is stored, raises the unread count and reaches the organisation', async () => {
    const alice = openSocket(token);
    const other = openSocket((await login('alice@acme.test')).token);
    await Promise.all([alice.ready, other.ready]);
    const r = (await ctl('POST', 'sms/inbound', { conversationId: MARIA, body: 'Running late' })).body;
    assert.ok(r.delivered >= 2);
    const ev = await eventOf(alice, 'message:inbound');
    assert.deepEqual([ev.conversationId, ev.contactPhone, ev.to], [MARIA, '+15125550123', '+15125550100']);
    const page = await ok(api('GET', `messages/conversations/${enc(MARIA)}?limit=1`, { token }));
    assert.equal(page.messages[0].body, 'Running late');
    assert.equal(page.messages[0].direction, 'inbound');
    const row = (await ok(api('GET', 'messages/conversations', { token }))).find((x: any) => x.id === MARIA);
    assert.equal(row.unreadCount, 3);
    assert.equal((await ctl('POST', 'sms/inbound', { conversationId: 'nope:+1' })).status, 404);
  });

  it('a status change patches the stored message and is emitted with its error code', async () => {
    const alice = openSocket(token);
    await alice.ready;
    const sent = await ok(api('POST', `messages/conversations/${enc(MARIA)}/send`, { token, body: { message: 'ok' } }));
    await eventOf(alice, 'message:status', (p) => p.messageId === sent.id && p.status === 'delivered');
    assert.equal((await ctl('POST', 'sms/status', { messageId: sent.id, status: 'undelivered', errorCode: '30007' })).status, 200);
    const ev = await eventOf(alice, 'message:status', (p) => p.status === 'undelivered');
    assert.deepEqual(ev, { conversationId: MARIA, messageId: sent.id, status: 'undelivered', errorCode: '30007' });
    const page = await ok(api('GET', `messages/conversations/${enc(MARIA)}?limit=1`, { token }));
    assert.deepEqual([page.messages[0].status, page.messages[0].error_code], ['undelivered', '30007']);
  });

  it("a teammate's viewing and typing reach the conversation's viewers and clear", async () => {
    const alice = openSocket(token);
    await alice.ready;
    alice.emit('presence:join', { conversationId: MARIA });
    await eventOf(alice, 'presence:update', (p) => p.viewers.length === 1);
    assert.equal((await ctl('POST', 'sms/presence', { conversationId: MARIA, email: 'bob@acme.test', typing: true })).status, 200);
    const typing = await eventOf(alice, 'presence:update', (p) => p.viewers.some((v: any) => v.typing));
    assert.deepEqual(
      typing.viewers.find((v: any) => v.typing),
      { userId: 'usr_bob', name: 'Bob Baker', typing: true },
    );
    assert.equal((await ctl('POST', 'sms/presence', { conversationId: MARIA, email: 'bob@acme.test', viewing: false })).status, 200);
    const cleared = await eventOf(
      alice,
      'presence:update',
      (p) => p.viewers.length === 1 && !p.viewers[0].typing && p.viewers[0].userId !== 'usr_bob',
    );
    assert.equal(cleared.conversationId, MARIA);
  });

  it("refuses a user's new socket connections until set back", async () => {
    assert.equal((await ctl('POST', 'socket/refuse', { email: 'alice@acme.test' })).status, 200);
    const refused = openSocket(token);
    const err = await new Promise<any>((res) => refused.once('connect_error', res));
    assert.equal(err.data?.code, 'SOCKET_REFUSED');
    assert.equal((await ctl('POST', 'socket/refuse', { email: 'alice@acme.test', refuse: false })).status, 200);
    const again = openSocket(token);
    assert.equal((await again.ready).organizationId, 'org_acme');
    assert.equal((await ctl('POST', 'socket/refuse', {})).status, 200);
    const turnedAway = openSocket(token);
    const failed = await new Promise<any>((res) => turnedAway.once('connect_error', res));
    assert.equal(failed.data?.code, undefined);
    assert.equal((await ctl('POST', 'socket/refuse', { refuse: false })).status, 200);
    assert.equal((await openSocket(token).ready).organizationId, 'org_acme');
  });

  it("refuses only a user's next count handshakes when given a count", async () => {
    assert.equal((await ctl('POST', 'socket/refuse', { email: 'alice@acme.test', count: 2 })).status, 200);
    const left = async () => (await ctl('GET', 'socket/clients')).body.refusing;
    assert.deepEqual(await left(), [{ userId: 'usr_alice', left: 2 }]);
    for (const remaining of [[{ userId: 'usr_alice', left: 1 }], []]) {
      const refused = openSocket(token);
      const err = await new Promise<any>((res) => refused.once('connect_error', res));
      assert.equal(err.data?.code, 'SOCKET_REFUSED');
      assert.deepEqual(await left(), remaining);
    }
    assert.equal((await openSocket(token).ready).organizationId, 'org_acme');
    assert.deepEqual((await ctl('POST', 'socket/refuse', { email: 'alice@acme.test', count: 0 })).status, 400);
  });

  it('opted-out and blocked contacts refuse a text with 403 and a code', async () => {
    const opted = await api('POST', `messages/conversations/${enc('+15125550167:+15125550199')}/send`, { token, body: { message: 'hi' } });
    assert.deepEqual([opted.status, opted.body.code], [403, 'CONTACT_OPTED_OUT']);
    await ok(api('POST', 'contacts/ct_2/block', { token }));
    const blocked = await api('POST', `messages/conversations/${enc('+15125550145:+15125550100')}/send`, {
      token,
      body: { message: 'hi' },
    });
    assert.deepEqual([blocked.status, blocked.body.code], [403, 'CONTACT_BLOCKED']);
  });

  it('keeps uploaded images and serves them at the addresses it hands out', async () => {
    const png = Buffer.from(
      '89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f0005fe02fea7d6a4a10000000049454e44ae426082',
      'hex',
    );
    const form = await multipart({ message: 'pics', media: { data: png, name: 'one.png', type: 'image/png' } });
    const sent = await ok(api('POST', `messages/conversations/${enc(MARIA)}/send`, { token, ...form }));
    assert.equal(sent.media_urls.length, 1);
    const got = await fetchStored(sent.media_urls[0]);
    assert.equal(got.status, 200);
    assert.deepEqual(got.raw, png);
  });
});
