import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { api, ctl, fails, fetchStored, login, multipart, ok, reset, tokenOf } from './helpers.js';

const PNG = Buffer.from(
  '89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5f1c2a80000000049454e44ae426082',
  'hex',
);

describe('account: avatar, messaging numbers, notification preferences, dispatchable location', () => {
  let alice: string;
  before(async () => {
    await reset();
    alice = await tokenOf('alice@acme.test');
  });

  it('takes a JPEG or PNG avatar, judged by its bytes, and the session user carries it', async () => {
    const d = await ok(
      api('POST', 'account/avatar', { token: alice, ...(await multipart({ avatar: { data: PNG, name: 'me.png', type: 'image/png' } })) }),
    );
    const session = await ok(api('GET', 'auth/session', { token: alice }));
    assert.equal(session.user.avatarUrl, d.avatarUrl);
    const img = await fetchStored(d.avatarUrl);
    assert.deepEqual([img.status, img.headers['content-type'], img.raw.equals(PNG)], [200, 'image/png', true]);

    const cases: [Record<string, any>, number, string][] = [
      [{ avatar: { data: Buffer.from('GIF89a....'), name: 'x.png', type: 'image/png' } }, 400, 'AVATAR_UNSUPPORTED_TYPE'],
      [{ photo: { data: PNG, name: 'me.png', type: 'image/png' } }, 400, 'AVATAR_MISSING'],
      [
        { avatar: { data: Buffer.concat([PNG, Buffer.alloc(5 * 1024 * 1024)]), name: 'big.png', type: 'image/png' } },
        413,
        'AVATAR_TOO_LARGE',
      ],
    ];
    for (const [parts, status, code] of cases)
      await fails(api('POST', 'account/avatar', { token: alice, ...(await multipart(parts)) }), status, code);
    await fails(api('POST', 'account/avatar', { token: alice, body: { avatar: 'x' } }), 400, 'VALIDATION_ERROR');
  });

  it('lists the numbers the user may text from, and a number that is porting out cannot start a conversation', async () => {
    const { phones } = await ok(api('GET', 'account/me/phone-access', { token: alice }));
    assert.deepEqual(
      phones.map((p: any) => [p.number, p.status]),
      [
        ['+15125550100', 'active'],
        ['+15125550199', 'active'],
        ['+15125550188', 'porting_out'],
      ],
    );
    assert.deepEqual(Object.keys(phones[0]).sort(), ['friendlyName', 'id', 'isActive', 'messagingEnabled', 'number', 'status']);
    assert.deepEqual((await ok(api('GET', 'account/me/phone-access', { token: await tokenOf('dave@acme.test') }))).phones, []);
    await fails(
      api('POST', 'messages/conversations/new', { token: alice, body: { toPhoneNumber: '+15125550131', fromPhoneNumber: '+15125550188' } }),
      400,
      'SEND_NUMBER_UNAVAILABLE',
    );
    await ok(
      api('POST', 'messages/conversations/new', { token: alice, body: { toPhoneNumber: '+15125550131', fromPhoneNumber: '+15125550100' } }),
    );
  });

  it('resolves effective notification cells from defaults, organisation and user, and keeps a new override map', async () => {
    const d = await ok(api('GET', 'account/me/notification-prefs/effective', { token: alice }));
    assert.ok(Object.keys(d.effective).length >= 60);
    assert.deepEqual(d.effective['vorn.missed_call'], { enabled: true, channels: { qv_desktop: true, orvik_push: true, email: false } });
    assert.equal(d.effective['plorn.campaign_completed'].channels.orvik_push, false, 'organisation default');
    assert.equal(d.effective['billing.invoice_paid'].enabled, false, 'organisation default');
    assert.equal(d.effective['vorn.fax_sent'].channels.orvik_push, false, 'user override');
    assert.deepEqual(d.userOverride, { 'vorn.fax_sent': { channels: { orvik_push: false } } });
    assert.equal(typeof d.eligibility.canManageTenDlc, 'boolean');

    const map = { 'vorn.missed_call': { channels: { orvik_push: false } }, 'billing.invoice_paid': { enabled: true } };
    const put = await ok(api('PUT', 'account/me/notification-prefs', { token: alice, body: map }));
    assert.equal(put.effective['vorn.missed_call'].channels.orvik_push, false);
    const again = await ok(api('GET', 'account/me/notification-prefs/effective', { token: alice }));
    assert.deepEqual(again.userOverride, map);
    assert.equal(again.effective['vorn.fax_sent'].channels.orvik_push, true, 'the map replaces the old one whole');
    assert.equal(again.effective['billing.invoice_paid'].enabled, true);
    const bob = await ok(api('GET', 'account/me/notification-prefs/effective', { token: await tokenOf('bob@acme.test') }));
    assert.equal(bob.effective['vorn.missed_call'].channels.orvik_push, true, 'overrides are per user');

    for (const bad of [
      { 'no.such_type': { enabled: true } },
      { 'vorn.missed_call': { channels: { sms: true } } },
      { 'vorn.missed_call': { enabled: 'yes' } },
      { 'vorn.missed_call': true },
    ]) {
      const r = await api('PUT', 'account/me/notification-prefs', { token: alice, body: bad });
      assert.equal(r.status, 400, JSON.stringify(bad));
    }
    assert.deepEqual((await ok(api('GET', 'account/me/notification-prefs/effective', { token: alice }))).userOverride, map);
  });

  it('reads and confirms the dispatchable location of a nomadic line', async () => {
    const first = await ok(api('GET', 'account/orvik/dispatchable-location', { token: alice }));
    assert.deepEqual([first.orvikNomadic, first.snapshot.locationId], [false, null]);
    assert.deepEqual(first.choices[0], {
      id: 'loc_1',
      name: 'Austin office, 2nd floor',
      oneLine: '100 Congress Ave, Floor 2, Austin, TX 78701',
    });
    await ctl('POST', 'e911/nomadic', { email: 'alice@acme.test', nomadic: true });
    assert.equal((await ok(api('GET', 'account/orvik/dispatchable-location', { token: alice }))).orvikNomadic, true);
    const t0 = Date.now();
    const c = await ok(api('POST', 'account/orvik/dispatchable-location', { token: alice, body: { locationId: 'loc_2' } }));
    assert.deepEqual([c.source, c.snapshot.locationId, c.snapshot.locationName], ['orvik_confirmation_location', 'loc_2', 'Home office']);
    const hours = (Date.parse(c.snapshot.expiresAt) - t0) / 3_600_000;
    assert.ok(hours > 23.9 && hours <= 24.01, `confirmation lasts 24 h, got ${hours}`);
    assert.equal((await ok(api('GET', 'account/orvik/dispatchable-location', { token: alice }))).snapshot.locationId, 'loc_2');
    await fails(
      api('POST', 'account/orvik/dispatchable-location', { token: alice, body: { locationId: 'loc_9' } }),
      404,
      'LOCATION_NOT_FOUND',
    );
    const bob = await login('bob@acme.test');
    assert.equal((await ok(api('GET', 'account/orvik/dispatchable-location', { token: bob.token }))).orvikNomadic, false);
  });
});
