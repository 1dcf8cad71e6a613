// The SIP line in the real shell's web view against the local Kamailio edge: three refused REGISTERs stop
// the line until a new attempt, the user then registers, a lost edge connection comes back by itself,
// and sign-out un-REGISTERs.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { shellSkipReason, startShell } from '../lib/shell.mjs';
import { signInWithEmail, waitForText, waitSignedIn } from '../session/support.mjs';
import {
  callsTabLabel,
  control,
  hideAndShow,
  installSipSocketSwitch,
  instanceIdOf,
  logoutWithToken,
  trackBearer,
  waitBinding,
  waitLineState,
} from './support.mjs';

// root@acme.test holds extension 1009, which no other line test uses.
const EMAIL = 'root@acme.test';
const EXT = 1009;
const skip = shellSkipReason();
let shell;

describe('the line in the desktop shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    shell = await startShell();
  });

  after(async () => {
    await control('POST', 'sip/reset').catch(() => undefined);
    await shell?.stop();
  });

  it('stops at auth_error after three refusals, registers on the next attempt, recovers the edge and un-REGISTERs', async () => {
    const page = shell.page;
    await page.evaluateOnNewDocument(installSipSocketSwitch);
    await page.reload();
    const bearer = trackBearer(page);
    await control('POST', 'sip/reject-register', { extension: String(EXT), code: 401, count: 3 });
    await waitForText(page, 'Get started', 30000);
    await signInWithEmail(page, EMAIL);
    await waitSignedIn(page, 30000);

    await waitLineState(page, /phone not connected$/, 20000);
    await waitLineState(page, /^Calls$/, 20000);
    await new Promise((r) => setTimeout(r, 6000));
    assert.equal(await callsTabLabel(page), 'Calls', 'no retry after the third refusal');

    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await waitLineState(page, /phone connected$/, 20000);
    const instance = await instanceIdOf(page);
    await waitBinding(EXT, true, 30000, instance);

    await page.evaluate(() => window.__orvikSipSwitch.cut());
    await waitLineState(page, /phone not connected$/, 10000);
    await new Promise((r) => setTimeout(r, 3000));
    await page.evaluate(() => window.__orvikSipSwitch.restore());
    await waitLineState(page, /phone connected$/, 45000);
    await waitBinding(EXT, true, 30000, instance);

    assert.ok(bearer.token, 'the page called the service with a bearer token');
    assert.equal(await logoutWithToken(bearer.token), 200);
    await hideAndShow(page);
    await waitForText(page, 'Get started', 30000);
    await waitBinding(EXT, false, 15000, instance);
  });
});
