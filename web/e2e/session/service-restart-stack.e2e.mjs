// The stand-in service restarted under a signed-in program, in Debian's Chromium: the service closes its
// realtime sockets when it stops and keeps its sessions across the restart, so the program's own
// reconnection is what is tested here. The user stays signed in, the realtime socket comes back by itself
// and carries events again (a text arriving shows in the open inbox), the REST calls work with the tokens from before, and a reload restores the
// session from the same refresh token.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { startService, stopService } from '../lib/service.mjs';
import { MARIA, inbound, openInbox } from '../messaging/support.mjs';
import { APP_URL, control, signInWithEmail, waitFor, waitForText, waitSignedIn } from './support.mjs';

let chromium;

/** The user's sockets the service holds now. */
async function socketsOf(userId) {
  const r = await control('GET', 'socket/clients').catch(() => null);
  return (r?.body?.clients ?? []).filter((c) => c.userId === userId);
}

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
});

after(async () => {
  await chromium?.close();
});

describe('the service restarted under a signed-in program', () => {
  it('keeps the user signed in; the realtime socket comes back by itself and carries events again', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => localStorage.setItem('@orvik_onboarding_seen', '1'));
    await page.goto(`${APP_URL}/`);
    await waitForText(page, 'Get started', 30000);
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page, 30000);
    await openInbox(page);
    await waitForText(page, 'Maria Lopez', 20000);
    const first = await waitFor(async () => (await socketsOf('usr_alice'))[0], { timeout: 20000, what: "alice's realtime socket" });

    await stopService();
    await startService();
    const again = await waitFor(async () => (await socketsOf('usr_alice'))[0], {
      timeout: 60000,
      what: "alice's realtime socket on the new service",
    });
    assert.notEqual(again.id, first.id, 'a new socket on the new instance');
    // a text arriving now reaches the open inbox over it, live
    const sent = await inbound(MARIA, 'Here after the restart');
    assert.equal(sent.body?.delivered, 1, 'the service had one socket of the organisation to tell');
    await waitForText(page, 'Here after the restart', 20000);

    // still signed in, and the service takes the tokens from before
    assert.equal(await page.evaluate(() => document.body.innerText.includes('Get started')), false);
    const reloaded = await page
      .reload()
      .then(() => waitSignedIn(page, 30000))
      .then(() => true);
    assert.ok(reloaded, 'a reload restores the session from the refresh token');
    await context.close();
  });
});
