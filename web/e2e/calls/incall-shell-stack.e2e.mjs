// Hold in the real shell: bob (the shell) holds a call from alice (Chromium) from the in-call screen and
// from the transfer screen, and alice's received audio energy stops and comes back each time.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  byLabel,
  control,
  dial,
  gotoDialpad,
  holdSilencesThenResumes,
  openSignedIn,
  press,
  signInShell,
  waitCallScreenGone,
  waitFor,
  waitHearing,
  waitInCall,
  waitRegistered,
  waitSilent,
} from './support.mjs';

const CONNECTED = '^\\d\\d:\\d\\d$';

const skip = shellSkipReason();
let chromium;
let shell;
let alice;
let bob;

describe('hold in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    await control('POST', 'sip/reset');
    chromium = await launchPuppeteer();
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    shell = await startShell();
    bob = await signInShell(shell, 'bob@acme.test');
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  });

  after(async () => {
    await shell?.stop();
    await chromium?.close();
  });

  it('silences the held caller and brings the audio back, from the in-call and the transfer screens', async () => {
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await press(bob, 'Answer call');
    await waitInCall(bob, CONNECTED);
    const heard = await holdSilencesThenResumes(bob, alice, 'alice');

    // The transfer screen holds the caller while it is open and lets go when it closes.
    await press(bob, 'Transfer call');
    await waitFor(async () => (await bob.evaluate(() => document.body.innerText)).includes('Caller is on hold'), { what: 'the transfer hold' });
    await waitSilent(alice, 'alice, held for a transfer', heard / 20);
    if (process.env.ORVIK_SCREENSHOT_DIR) await bob.screenshot({ path: `${process.env.ORVIK_SCREENSHOT_DIR}/transfer-shell.png` });
    await press(bob, 'Cancel transfer');
    await waitInCall(bob, CONNECTED);
    await waitHearing(alice, 'alice, after the transfer screen closed', heard / 5);

    await press(alice, 'End call');
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
  });
});
