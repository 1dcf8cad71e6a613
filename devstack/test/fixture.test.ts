import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';
import { api, ctl, ok, reset, tokenOf } from './helpers.js';

const SIZES = { directory: 120, calls: 80, voicemail: 60, faxes: 40, followUps: 15, conversations: 70, messages: 230 };

/** Every list the benchmarks read, as alice sees it. */
async function lists(token: string) {
  const get = (path: string) => ok(api('GET', path, { token }));
  const conversations: any[] = [];
  for (let cursor = ''; ;) {
    const page = await get(`messages/conversations?limit=25${cursor}`);
    conversations.push(...page);
    if (page.length < 25) break;
    const last = page[page.length - 1];
    cursor = `&cursorAt=${encodeURIComponent(last.lastMessageAt)}&cursorId=${encodeURIComponent(last.id)}`;
  }
  const maria = [];
  for (let before = ''; ;) {
    const page = await get(`messages/conversations/${encodeURIComponent('+15125550123:+15125550100')}?limit=100${before}`);
    maria.push(...page.messages);
    if (!page.hasMore) break;
    before = `&beforeId=${page.messages.at(-1).id}`;
  }
  return {
    directory: await get('vorn/extensions'),
    calls: (await get('vorn/my/cdrs?limit=200')).records,
    voicemail: await get('vorn/voicemail/messages'),
    faxes: (await ok(api('POST', 'vorn/fax/list', { token, body: { limit: 500 } }))).records,
    followUps: (await get('vorn/my/follow-ups')).rows,
    conversations,
    messages: maria,
  };
}

async function generate() {
  const r = await ctl('POST', 'fixture', SIZES);
  assert.equal(r.status, 200, JSON.stringify(r.body));
}

describe('generated fixtures', () => {
  after(reset);

  it('reach each size, the same records every time, and a reset goes back to the base fixture', async () => {
    await reset();
    const base = await lists(await tokenOf('alice@acme.test'));

    await generate();
    const big = await lists(await tokenOf('alice@acme.test'));
    for (const [key, n] of Object.entries(SIZES)) assert.equal(big[key as keyof typeof big].length, n, key);
    // The base fixture's records are all still there, at the top of the lists sorted by date.
    assert.deepEqual(big.calls.slice(0, base.calls.length), base.calls);
    assert.deepEqual(big.voicemail.slice(0, base.voicemail.length), base.voicemail);
    assert.deepEqual(big.directory.slice(0, base.directory.length), base.directory);
    assert.ok(
      big.directory.some((e: any) => e.displayName === undefined),
      'some entries have no name',
    );
    assert.equal(new Set(big.directory.map((e: any) => e.extension)).size, SIZES.directory, 'extension numbers are unique');

    await generate();
    assert.deepEqual(await lists(await tokenOf('alice@acme.test')), big);

    await reset();
    assert.deepEqual(await lists(await tokenOf('alice@acme.test')), base);
  });

  it('refuses a size that is not a whole number in range', async () => {
    const r = await ctl('POST', 'fixture', { directory: -1 });
    assert.equal(r.status, 400);
    assert.equal((await ctl('POST', 'fixture', { voicemail: 1.5 })).status, 400);
  });
});
