import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { api, fetchStored, login, multipart, ok, reset } from './helpers.js';

describe('messaging and settings endpoints', () => {
  let token: string;
  before(async () => {
    await reset();
    token = (await login('alice@acme.test')).token;
  });

  it('pages the conversation list and a thread without overlap, newest first', async () => {
    const p1 = (await api('GET', 'messages/conversations?limit=25', { token })).body.data;
    assert.equal(p1.length, 25);
    const last = p1[24];
    const p2 = (
      await api(
        'GET',
        `messages/conversations?cursorAt=${encodeURIComponent(last.lastMessageAt)}&cursorId=${encodeURIComponent(last.id)}&cursorUnread=0&cursorOpt=0&limit=25`,
        { token },
      )
    ).body.data;
    assert.ok(p2.length > 0);
    assert.equal(new Set([...p1, ...p2].map((c: any) => c.id)).size, p1.length + p2.length);
    const id = '+15125550123:+15125550100';
    const t1 = (await api('GET', `messages/conversations/${encodeURIComponent(id)}?limit=50`, { token })).body.data;
    assert.equal(t1.conversation.id, id);
    assert.equal(t1.messages.length, 50);
    assert.ok(t1.messages[0].createdAt > t1.messages[49].createdAt);
    const m = t1.messages[49];
    const t2 = (
      await api(
        'GET',
        `messages/conversations/${encodeURIComponent(id)}?beforeAt=${encodeURIComponent(m.createdAt)}&beforeId=${m.id}&limit=50`,
        { token },
      )
    ).body.data;
    assert.equal(t2.messages.length, 10);
  });

  it('finds a conversation by its number written as the inbox shows it, and by name or text as before', async () => {
    const found = async (search: string) =>
      (await api('GET', `messages/conversations?search=${encodeURIComponent(search)}`, { token })).body.data.map(
        (c: any) => c.contactPhone,
      );
    for (const q of ['(512) 555-0167', '555-0167', '+1 (512) 555-0167', '5125550167', '512.555.0167'])
      assert.ok((await found(q)).includes('+15125550167'), q);
    assert.deepEqual(await found('(512) 555-0167'), ['+15125550167']);
    assert.ok((await found('Maria')).includes('+15125550123'));
    // words with digits in them are text, not a number
    assert.deepEqual(await found('room 0167'), []);
  });

  it('keeps a sent message, repeats a send with the same Idempotency-Key once, and refuses opted-out contacts', async () => {
    const id = encodeURIComponent('+15125550145:+15125550100');
    const headers = { 'idempotency-key': '0b6f6f2e-93d4-4b8e-9d0e-3c3b7a7f0a11' };
    const a = await api('POST', `messages/conversations/${id}/send`, { token, headers, body: { body: 'See you at 3' } });
    const b = await api('POST', `messages/conversations/${id}/send`, { token, headers, body: { body: 'See you at 3' } });
    assert.equal(a.status, 200);
    assert.equal(b.body.data.id, a.body.data.id);
    const thread = (await api('GET', `messages/conversations/${id}`, { token })).body.data.messages;
    assert.equal(thread.filter((m: any) => m.body === 'See you at 3').length, 1);
    const list = (await api('GET', 'messages/conversations', { token })).body.data;
    assert.equal(list[0].lastMessage, 'See you at 3');
    const opted = await api('POST', `messages/conversations/${encodeURIComponent('+15125550167:+15125550199')}/send`, {
      token,
      body: { body: 'hi' },
    });
    assert.deepEqual([opted.status, opted.body.code], [403, 'CONTACT_OPTED_OUT']);
    assert.equal((await api('GET', 'messages/conversations/nope', { token })).status, 404);
    const carol = (await login('dave@acme.test')).token;
    assert.equal((await api('GET', 'messages/conversations', { token: carol })).body.code, 'PRODUCT_NOT_ENABLED');
  });

  it('serves the fixture MMS attachments (image, audio, video) from storage with their types', async () => {
    const id = encodeURIComponent('+15125550178:+15125550100');
    const msgs = (await ok(api('GET', `messages/conversations/${id}`, { token }))).messages;
    const urls = msgs.flatMap((m: any) => m.media_urls);
    assert.equal(urls.length, 3);
    const got = await Promise.all(urls.map((u: string) => fetchStored(u)));
    assert.deepEqual(
      got.map((a) => [a.status, a.headers['content-type']]),
      [
        [200, 'audio/wav'],
        [200, 'video/webm'],
        [200, 'image/png'],
      ],
    );
    assert.equal(got[0].raw.subarray(0, 4).toString('latin1'), 'RIFF');
    assert.equal(got[1].raw.readUInt32BE(0), 0x1a45dfa3, 'a Matroska/WebM header');
  });

  it('lists, adds and removes blocked numbers', async () => {
    assert.deepEqual((await api('GET', 'vorn/my/blocked-numbers', { token })).body.data.numbers, ['5125550999']);
    await api('POST', 'vorn/my/blocked-numbers', { token, body: { number: '+1 (512) 555-0177' } });
    assert.ok((await api('GET', 'vorn/my/blocked-numbers', { token })).body.data.numbers.includes('15125550177'));
    assert.equal((await api('DELETE', 'vorn/my/blocked-numbers/5125550999', { token })).status, 200);
    assert.equal((await api('DELETE', 'vorn/my/blocked-numbers/5125550999', { token })).status, 404);
    const s = await api('PATCH', 'vorn/my/blocked-numbers/settings', { token, body: { blockAnonymous: true } });
    assert.equal(s.body.data.blockAnonymous, true);
  });

  it('answers the list actions and message events in the shapes the inbox reads', async () => {
    const id = encodeURIComponent('+15125550145:+15125550100');
    const starred = (await ok(api('GET', `messages/conversations/${id}`, { token }))).conversation.isStarred;
    assert.equal(
      (await ok(api('POST', `messages/conversations/${id}/star`, { token }))).isStarred,
      !starred,
      'a star without a body flips it',
    );
    await ok(api('POST', `messages/conversations/${id}/archive`, { token, body: { archived: true } }));
    const archived = (await ok(api('GET', 'messages/conversations?filter=archived', { token }))).map((c: any) => c.id);
    assert.ok(archived.includes('+15125550145:+15125550100'));
    assert.ok(
      !(await ok(api('GET', 'messages/conversations?limit=100', { token }))).some((c: any) => c.id === '+15125550145:+15125550100'),
    );
    await ok(api('POST', `messages/conversations/${id}/archive`, { token, body: { archived: false } }));
    await ok(api('POST', 'contacts/ct_2/block', { token }));
    assert.deepEqual(
      (await ok(api('GET', 'messages/conversations?filter=blocked', { token }))).map((c: any) => c.id),
      ['+15125550145:+15125550100'],
    );
    await ok(api('POST', 'contacts/ct_2/unblock', { token }));
    const row = (await ok(api('GET', 'messages/conversations?limit=100', { token }))).find((c: any) => c.contactId === 'ct_1');
    for (const k of ['callerNameResolved', 'callerNameSource', 'callerGeo', 'lastActivityAt', 'assignedUserName']) assert.ok(k in row, k);

    const form = await multipart({ message: 'note for @bob', isInternalNote: 'true', mentions: JSON.stringify(['usr_bob']) });
    const note = await ok(api('POST', `messages/conversations/${id}/send`, { token, ...form }));
    assert.deepEqual([note.isInternalNote, note.mentions], [true, ['usr_bob']]);
    const sent = await ok(api('POST', `messages/conversations/${id}/send`, { token, body: { message: 'Reminder' } }));
    await new Promise((r) => setTimeout(r, 400));
    const events = await ok(api('GET', `messages/conversations/${id}/messages/${sent.id}/events`, { token }));
    assert.deepEqual(
      events.map((e: any) => e.type),
      ['queued', 'sent', 'delivered'],
    );
    for (const e of events)
      assert.deepEqual(
        ['carrierCode', 'createdAt', 'description', 'errorCode', 'type'].filter((k) => !(k in e)),
        [],
      );
    const tpl = (await ok(api('GET', 'templates', { token })))[0];
    assert.ok('category' in tpl && typeof tpl.name === 'string');
  });
});
