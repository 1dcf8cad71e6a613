// Settings inside the real shell against the local stack: do-not-disturb set on the service
// refuses a call at the SIP edge and the shell's own setting follows it; off, the shell rings; the
// block list, a notification preference and a 911 location confirmed in the shell land in the service.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_ORIGIN, forgetKeychain, shellSkipReason, startShell } from '../lib/shell.mjs';
import { dial, gotoDialpad, openSignedIn, signInShell, waitCallScreenGone, waitRegistered } from '../calls/support.mjs';
import { control, waitFor, waitForText, waitSignedIn } from '../session/support.mjs';
import {
  asUser,
  byLabel,
  clickSwitch,
  dialogText,
  freshStack,
  pressDialog,
  setServerDnd,
  storedPreferences,
  switchValue,
  tokenOf,
} from './support.mjs';

const skip = shellSkipReason();
let chromium;
let shell;
let alice;
let bob;

describe('settings in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    await freshStack();
    chromium = await launchPuppeteer();
    // These tests are about settings and calls: the helpers mark onboarding seen.
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    shell = await startShell();
    bob = await signInShell(shell, 'bob@acme.test');
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  });

  after(async () => {
    await setServerDnd('bob@acme.test', false).catch(() => undefined);
    if (shell) await forgetKeychain(shell.page).catch(() => undefined);
    await shell?.stop();
    await chromium?.close();
  });

  it('do-not-disturb on the service: the call is refused with 486 and the shell follows; off, it rings', async () => {
    await setServerDnd('bob@acme.test', true);
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await waitFor(async () => (await dialogText(alice)).includes('Busy'), { what: "the caller's end text" });
    assert.equal(await bob.$(byLabel('Answer call')), null, 'the shell never rang');
    // no call screen stays for a call refused at once (one opens only when the refusal comes after
    // the dial's short wait for the edge's first answer, and leaves with the call)
    await waitCallScreenGone(alice);
    await pressDialog(alice, 'OK');
    await bob.reload();
    await waitSignedIn(bob, 30000);
    await waitFor(async () => (await storedPreferences(bob)).doNotDisturb === true, { what: "the shell's setting following the service" });

    await setServerDnd('bob@acme.test', false);
    await bob.reload();
    await waitSignedIn(bob, 30000);
    await waitFor(async () => (await storedPreferences(bob)).doNotDisturb === false, { what: "the shell's setting off" });
    await waitRegistered(1002);
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Answer call'), { timeout: 20000 });
    await alice.click(byLabel('End call'));
    await bob.waitForFunction((sel) => !document.querySelector(sel), { timeout: 20000 }, byLabel('Answer call'));
  });

  it('blocks and unblocks a number, kept by the service across a reload', async () => {
    const token = await tokenOf('bob@acme.test');
    await bob.goto(`${APP_ORIGIN}/blocked-numbers`);
    await waitForText(bob, 'No blocked numbers', 30000);
    await bob.type('input[placeholder="(647) 555-1234"]', '512 555 0142');
    await bob.keyboard.press('Enter');
    await bob.waitForSelector(byLabel('Unblock +1 (512) 555-0142'), { timeout: 15000 });
    assert.deepEqual((await asUser(token, 'GET', 'vorn/my/blocked-numbers')).body.data.numbers, ['15125550142']);
    await bob.reload();
    await bob.waitForSelector(byLabel('Unblock +1 (512) 555-0142'), { timeout: 30000 });
    await bob.click(byLabel('Unblock +1 (512) 555-0142'));
    await pressDialog(bob, 'Unblock');
    await waitForText(bob, 'No blocked numbers');
    assert.deepEqual((await asUser(token, 'GET', 'vorn/my/blocked-numbers')).body.data.numbers, []);
  });

  it('confirms the 911 location from the prompt', async () => {
    const token = await tokenOf('bob@acme.test');
    await control('POST', 'e911/nomadic', { email: 'bob@acme.test', expire: true });
    try {
      await bob.goto(`${APP_ORIGIN}/`);
      await waitForText(bob, 'Confirm your location for 911', 30000);
      await bob.click('[role="radio"][aria-label="Home office, 12 Elm St, Austin, TX 78702"]');
      const confirm = '[data-testid="e911-prompt"] [role="button"][aria-label="I’m here — confirm"]';
      await bob.waitForFunction((sel) => document.querySelector(sel)?.getAttribute('aria-disabled') !== 'true', { timeout: 5000 }, confirm);
      await bob.click(confirm);
      await bob.waitForFunction(() => !document.querySelector('[data-testid="e911-prompt"]'), { timeout: 15000 });
      const loc = (await asUser(token, 'GET', 'account/orvik/dispatchable-location')).body.data;
      assert.equal(loc.source, 'orvik_confirmation_location');
      assert.equal(loc.snapshot.locationId, 'loc_2');
    } finally {
      await control('POST', 'e911/nomadic', { email: 'bob@acme.test', nomadic: false });
    }
  });

  it('turns a push notification type off in the service', async () => {
    const token = await tokenOf('bob@acme.test');
    await bob.goto(`${APP_ORIGIN}/notification-prefs`);
    await waitForText(bob, 'VORN (VOICE)', 30000);
    assert.equal(await switchValue(bob, 'New voicemail push notifications'), true);
    await clickSwitch(bob, 'New voicemail push notifications');
    await waitFor(
      async () =>
        (await asUser(token, 'GET', 'account/me/notification-prefs/effective')).body.data.effective['vorn.voicemail_received'].channels
          .orvik_push === false,
      { what: 'push off in the service' },
    );
    assert.equal(await switchValue(bob, 'New voicemail push notifications'), false);
  });
});
