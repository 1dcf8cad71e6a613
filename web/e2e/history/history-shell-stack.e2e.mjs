// Call history in the real shell against the local stack: bob (the shell) misses a call that alice
// (Chromium) places through the Kamailio edge; his Recents shows it, the Calls badge clears when
// Recents gains focus, and a recording of his plays in the shell's web view.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  byLabel,
  byTestId,
  control,
  dial,
  gotoDialpad,
  openSignedIn,
  signInShell,
  waitCallScreenGone,
  waitFor,
  waitForText,
  waitRegistered,
  waitSignedIn,
} from '../calls/support.mjs';
import { openRecents, playRecording, recentRows, recordMediaElements, waitCallsTabLabel } from './support.mjs';

const skip = shellSkipReason();
let chromium;
let shell;
let alice;
let bob;

describe('call history in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    await control('POST', 'reset');
    chromium = await launchPuppeteer();
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    shell = await startShell();
    await shell.page.evaluateOnNewDocument(recordMediaElements);
    bob = await signInShell(shell, 'bob@acme.test');
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  });

  after(async () => {
    await control('POST', 'sip/reset').catch(() => undefined);
    await shell?.stop();
    await chromium?.close();
  });

  it('lists a missed call in Recents and clears the Calls badge on focus', async () => {
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Answer call'), { timeout: 20000 });
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
    await waitFor(
      async () => ((await control('GET', 'state/cdrs')).body?.cdrs ?? []).some((c) => c.extensionId === 'ext_1002' && /_e\d+$/.test(c.id)),
      { what: 'the missed call reported by the edge' },
    );

    await bob.reload();
    await waitSignedIn(bob, 30000);
    await waitCallsTabLabel(bob, /, 1 missed call(,|$)/, 'one missed call on the Calls tab');
    await openRecents(bob);
    const [newest] = await recentRows(bob);
    assert.match(newest.label, /^Missed call Alice Archer, .*just now/);
    await waitCallsTabLabel(bob, /^(?!.*missed call)Calls/, 'the missed badge cleared');
  });

  it("plays a recording of the shell user's call, from a local copy", async () => {
    await bob.click(byTestId('recent-cdr_1002_02'));
    await waitForText(bob, 'Call Details');
    const played = await playRecording(bob);
    assert.ok(played.duration > 0);
    // The shell's content policy keeps blob: out of fetch, so the local copy is checked by its address.
    assert.match(played.src, /^blob:orvik:\/\/localhost\//, 'the downloaded file is played from a local copy');
    await waitForText(bob, 'Call Maria back about the estimate');
  });
});
