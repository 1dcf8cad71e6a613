// Settings against the local stack in Debian's Chromium: the block list and its switches, the
// notification preferences, the 911 location prompt and do-not-disturb kept in step with the
// service and honoured by the SIP edge.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { dial, gotoDialpad, openSignedIn, waitRegistered } from '../calls/support.mjs';
import { clickText, control, lastSeq, received, waitFor, waitForText } from '../session/support.mjs';
import {
  asUser,
  byLabel,
  clickSwitch,
  dialogText,
  freshStack,
  pressDialog,
  setServerDnd,
  signInFresh,
  storedPreferences,
  switchValue,
  tokenOf,
} from './support.mjs';

const SHOTS = process.env.ORVIK_E2E_SHOTS;
let chromium;

const shot = async (page, name) => {
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/${name}.png` });
};

async function typeNumber(page, text) {
  const sel = 'input[placeholder="(647) 555-1234"]';
  await page.waitForSelector(sel, { visible: true, timeout: 15000 });
  await page.click(sel, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(sel, text);
}

before(async () => {
  await freshStack();
  chromium = await launchPuppeteer();
});

after(async () => {
  await control('DELETE', 'faults').catch(() => undefined);
  await chromium?.close();
});

describe('blocked numbers, from a brand-new profile', () => {
  let page;
  let token;
  const blockList = async () => (await asUser(token, 'GET', 'vorn/my/blocked-numbers')).body.data;

  before(async () => {
    page = await signInFresh(chromium.browser, 'bob@acme.test', '/blocked-numbers', 'No blocked numbers');
    token = await tokenOf('bob@acme.test');
  });

  it('refuses a number that is not a full phone number without sending it', async () => {
    const since = await lastSeq();
    await typeNumber(page, '555-12');
    await clickText(page, 'Block Number');
    await waitForText(page, 'Enter a full phone number, including the area code.');
    assert.deepEqual(
      (await received('/v2/portal/vorn/my/blocked-numbers', since)).requests.filter((r) => r.method === 'POST'),
      [],
    );
    // Typing clears the inline error.
    await page.type('input[placeholder="(647) 555-1234"]', '3');
    await page.waitForFunction(() => !document.body.innerText.includes('including the area code'), { timeout: 5000 });
  });

  it('shows the service refusal, keeps the list as it was, then blocks the number as its digits with a leading 1', async () => {
    await control('POST', 'faults', {
      path: 'vorn/my/blocked-numbers',
      method: 'POST',
      status: 409,
      code: 'BLOCKLIST_FULL',
      message: 'Your block list is full.',
    });
    await typeNumber(page, '(647) 555-1234');
    await clickText(page, 'Block Number');
    await waitFor(async () => (await dialogText(page)).includes("Couldn't Block Number"), { what: 'the failure alert' });
    assert.match(await dialogText(page), /Your block list is full\./);
    await pressDialog(page, 'OK');
    assert.deepEqual((await blockList()).numbers, []);
    assert.ok((await page.evaluate(() => document.body.innerText)).includes('No blocked numbers'));

    await clickText(page, 'Block Number');
    await page.waitForSelector(byLabel('Unblock +1 (647) 555-1234'), { timeout: 15000 });
    assert.deepEqual((await blockList()).numbers, ['16475551234']);
    assert.equal(await page.$eval('input[placeholder="(647) 555-1234"]', (el) => el.value), '');
    await shot(page, 'blocked-numbers');

    // The same number again, typed another way, is already listed: nothing is sent.
    const since = await lastSeq();
    await typeNumber(page, '+1 647 555 1234');
    await clickText(page, 'Block Number');
    await waitForText(page, 'That number is already on your list.');
    assert.deepEqual(
      (await received('/v2/portal/vorn/my/blocked-numbers', since)).requests.filter((r) => r.method === 'POST'),
      [],
    );
  });

  it('keeps the list and the anonymous-caller switch across a reload, and unblocks after confirmation', async () => {
    assert.equal(await switchValue(page, 'Block anonymous callers'), false);
    await clickSwitch(page, 'Block anonymous callers');
    await waitFor(async () => (await blockList()).blockAnonymous === true, { what: 'the switch on the service' });
    await page.reload();
    await page.waitForSelector(byLabel('Unblock +1 (647) 555-1234'), { timeout: 30000 });
    assert.equal(await switchValue(page, 'Block anonymous callers'), true);

    await page.click(byLabel('Unblock +1 (647) 555-1234'));
    await waitFor(async () => (await dialogText(page)).includes('Unblock this number?'), { what: 'the confirmation' });
    assert.match(await dialogText(page), /\+1 \(647\) 555-1234 will be removed from your block list\./);
    await pressDialog(page, 'Unblock');
    await waitForText(page, 'No blocked numbers');
    assert.deepEqual((await blockList()).numbers, []);
    await page.reload();
    await waitForText(page, 'No blocked numbers', 30000);
  });
});

describe('notification preferences', () => {
  let page;
  let token;
  const effective = async () => (await asUser(token, 'GET', 'account/me/notification-prefs/effective')).body.data;

  before(async () => {
    token = await tokenOf('bob@acme.test');
    // Set earlier on the web portal: missed calls switched off altogether, fax receipts not pushed.
    const r = await asUser(token, 'PUT', 'account/me/notification-prefs', {
      'vorn.missed_call': { enabled: false },
      'vorn.fax_sent': { channels: { orvik_push: false } },
    });
    assert.equal(r.status, 200);
    page = await signInFresh(chromium.browser, 'bob@acme.test', '/notification-prefs', 'VORN (VOICE)');
  });

  it("lists the member's types only, with the effective state", async () => {
    const text = await page.evaluate(() => document.body.innerText);
    assert.ok(!text.includes('BILLING'), 'a member without billing access has no billing section');
    assert.ok(!text.includes('Contact opted out (STOP)'));
    assert.equal(await switchValue(page, 'Missed call push notifications'), false);
    assert.equal(await switchValue(page, 'Campaign completed push notifications'), false);
    assert.equal(await switchValue(page, 'New voicemail push notifications'), true);
    // The description is the switch's spoken hint.
    const hint = await page.$eval(
      'input[role="switch"][aria-label="New voicemail push notifications"]',
      (el) => document.getElementById(el.getAttribute('aria-describedby') ?? '')?.textContent,
    );
    assert.equal(hint, 'A caller left you a voicemail.');
    await shot(page, 'notification-prefs');
  });

  it('a failed save puts the switch back and says so', async () => {
    await control('POST', 'faults', {
      path: 'account/me/notification-prefs',
      method: 'PUT',
      status: 503,
      message: 'Preferences are being migrated.',
    });
    await clickSwitch(page, 'Campaign completed push notifications');
    await waitFor(async () => (await dialogText(page)).includes('Save Failed'), { what: 'the failure alert' });
    assert.match(await dialogText(page), /Preferences are being migrated\./);
    await pressDialog(page, 'OK');
    await waitFor(async () => (await switchValue(page, 'Campaign completed push notifications')) === false, {
      what: 'the switch back off',
    });
  });

  it("a type off altogether shows its switch off, dimmed and dead to a click; a switch writes only its push channel, never the type's e-mail and desktop alerts", async () => {
    const before = (await effective()).effective;
    const since = await lastSeq();
    const sel = (label) => `input[role="switch"][aria-label="${label} push notifications"]`;
    const look = (label) =>
      page.$eval(sel(label), (el) => ({ checked: el.checked, disabled: el.disabled, opacity: getComputedStyle(el.parentElement).opacity }));
    assert.deepEqual(await look('Missed call'), { checked: false, disabled: true, opacity: '0.55' });
    assert.deepEqual(await look('Fax delivered'), { checked: false, disabled: false, opacity: '1' });
    // a real click on each, the dead one first: only the second writes
    await (await page.$(sel('Missed call'))).click();
    await (await page.$(sel('Fax delivered'))).click();
    await waitFor(async () => (await effective()).effective['vorn.fax_sent'].channels.orvik_push === true, {
      what: 'the push channel on in the service',
    });
    const puts = (await received('/v2/portal/account/me/notification-prefs', since)).requests.filter((r) => r.method === 'PUT');
    assert.deepEqual(
      puts.map((r) => r.body),
      [{ 'vorn.missed_call': { enabled: false }, 'vorn.fax_sent': { channels: { orvik_push: true } } }],
    );
    const after = (await effective()).effective;
    assert.deepEqual(after['vorn.fax_sent'], {
      ...before['vorn.fax_sent'],
      channels: { ...before['vorn.fax_sent'].channels, orvik_push: true },
    });
    assert.deepEqual(after['vorn.missed_call'], before['vorn.missed_call']);
    await page.reload();
    await waitForText(page, 'VORN (VOICE)', 30000);
    assert.deepEqual(await look('Fax delivered'), { checked: true, disabled: false, opacity: '1' });
    assert.deepEqual(await look('Missed call'), { checked: false, disabled: true, opacity: '0.55' });
  });
});

describe('the 911 location prompt', () => {
  let alice;
  let token;

  before(async () => {
    token = await tokenOf('alice@acme.test');
    await control('POST', 'e911/nomadic', { email: 'alice@acme.test', expire: true });
    // This test is about the prompt in the tab frame, not onboarding: the helper marks onboarding seen.
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test', { path: '/' });
  });
  after(async () => {
    await control('POST', 'e911/nomadic', { email: 'alice@acme.test', nomadic: false });
    await alice?.browserContext().close();
  });

  it('asks a nomadic line to confirm, keeps the sheet open with the error when saving fails, then confirms', async () => {
    await waitForText(alice, 'Confirm your location for 911', 30000);
    await waitForText(alice, 'If you don’t confirm, 911 calls use your organization’s default 911 setup');
    const confirm = '[data-testid="e911-prompt"] [role="button"][aria-label="I’m here — confirm"]';
    assert.equal(await alice.$eval(confirm, (b) => b.getAttribute('aria-disabled')), 'true', 'nothing is chosen yet');
    await alice.click('[role="radio"][aria-label="Austin office, 2nd floor, 100 Congress Ave, Floor 2, Austin, TX 78701"]');
    await alice.waitForFunction((sel) => document.querySelector(sel)?.getAttribute('aria-disabled') !== 'true', { timeout: 5000 }, confirm);
    await shot(alice, 'e911-prompt');

    await control('POST', 'faults', {
      path: 'account/orvik/dispatchable-location',
      method: 'POST',
      status: 502,
      message: 'Location service unavailable',
    });
    await alice.click(confirm);
    await waitForText(alice, 'Couldn’t save your location: Location service unavailable');
    assert.ok(await alice.$('[data-testid="e911-prompt"]'), 'the sheet stays open');

    await alice.click(confirm);
    await alice.waitForFunction(() => !document.querySelector('[data-testid="e911-prompt"]'), { timeout: 15000 });
    const loc = (await asUser(token, 'GET', 'account/orvik/dispatchable-location')).body.data;
    assert.equal(loc.source, 'orvik_confirmation_location');
    assert.equal(loc.snapshot.locationId, 'loc_1');
    // Confirmed: a fresh start does not ask again.
    await alice.reload();
    await alice.waitForSelector('[data-testid="tab-more"]', { timeout: 30000 });
    await new Promise((r) => setTimeout(r, 6000));
    assert.equal(await alice.$('[data-testid="e911-prompt"]'), null);
  });

  it('"Not now" puts the prompt away', async () => {
    await control('POST', 'e911/nomadic', { email: 'alice@acme.test', expire: true });
    await alice.reload();
    await waitForText(alice, 'Confirm your location for 911', 30000);
    // The last confirmed place is named as the fallback.
    await waitForText(alice, 'If you don’t confirm, 911 calls use your saved location: Austin office, 2nd floor.');
    await clickText(alice, 'Not now');
    await alice.waitForFunction(() => !document.querySelector('[data-testid="e911-prompt"]'), { timeout: 15000 });
  });
});

describe('do-not-disturb', () => {
  let alice;
  let bob;

  before(async () => {
    // These tests are about calls: the helper marks onboarding seen.
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    bob = await openSignedIn(await chromium.browser.createBrowserContext(), 'bob@acme.test');
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
    await gotoDialpad(bob);
  });
  after(async () => {
    await setServerDnd('alice@acme.test', false).catch(() => undefined);
  });

  it('on: the edge refuses a call with 486, the caller sees why, and the device follows the service', async () => {
    // Switched on from another of alice's phones: this page has not heard of it yet.
    await setServerDnd('alice@acme.test', true);
    assert.equal((await storedPreferences(alice)).doNotDisturb, false);
    await dial(bob, '1001');
    await waitFor(async () => (await dialogText(bob)).includes('Busy'), { what: "the caller's end text" });
    assert.match(await dialogText(bob), /The person you called may already be on a call\. Try again in a moment\./);
    assert.equal(await alice.$(byLabel('Answer call')), null, 'the callee never rang');
    await pressDialog(bob, 'OK');
    // A fresh start reads the service's flag into the device's own setting.
    await alice.reload();
    await waitFor(async () => (await storedPreferences(alice)).doNotDisturb === true, { what: 'the local setting following the service' });
  });

  it('off: the call rings again', async () => {
    await setServerDnd('alice@acme.test', false);
    await alice.reload();
    await waitFor(async () => (await storedPreferences(alice)).doNotDisturb === false, { what: 'the local setting off' });
    await waitRegistered(1001);
    await gotoDialpad(bob);
    await dial(bob, '1001');
    await alice.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
    await bob.click(byLabel('End call'));
    await alice.waitForFunction((sel) => !document.querySelector(sel), { timeout: 20000 }, byLabel('Answer call'));
  });
});
