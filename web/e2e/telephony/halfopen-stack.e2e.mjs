// A half-open SIP WebSocket in Debian's Chromium against the local edge: the socket stays open but
// nothing passes. The line must stop showing "connected" on its own and come back on a fresh socket; with
// the WSS port frozen on the wire (nftables) and released, what waited in the old connection must not
// take the new binding away: the edge still holds it and a call rings 10 s later, three times over.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { freezeTcpPort, netFaultSkipReason, releaseAllFaults } from '../lib/netfault.mjs';
import { APP_URL, signInWithEmail, waitForText, waitSignedIn } from '../session/support.mjs';
import {
  bindingOf,
  callsTabLabel,
  control,
  freezeUntilLineDown,
  installSipSocketSwitch,
  instanceIdOf,
  lineStates,
  recordLineStates,
  ringsOnPage,
  waitBinding,
  waitLineState,
} from './support.mjs';

const CONNECTED = /phone connected$/;
const NOT_CONNECTED = /phone not connected$|phone connecting$/;

let chromium;

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
});

after(async () => {
  releaseAllFaults();
  await chromium?.close();
});

describe('a half-open SIP socket', () => {
  it('is noticed within a minute, and the line registers again on a new socket', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(installSipSocketSwitch);
    await page.evaluateOnNewDocument(recordLineStates);
    await page.goto(`${APP_URL}/`);
    await waitForText(page, 'Get started', 30000);
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page, 30000);
    await waitLineState(page, CONNECTED);
    const opened = await page.evaluate(() => window.__orvikSipSwitch.opened);

    await page.evaluate(() => window.__orvikSipSwitch.freeze());
    await waitLineState(page, NOT_CONNECTED, 60000).catch(async (e) => {
      throw new Error(`${e.message}; line states: ${JSON.stringify(await lineStates(page))}`);
    });
    await waitLineState(page, CONNECTED, 30000);
    assert.ok((await page.evaluate(() => window.__orvikSipSwitch.opened)) > opened, 'the line opened a new socket');
    await waitBinding(1001, true, 10000);
    await context.close();
  });
});

describe('the WSS port frozen on the wire, then released', { skip: netFaultSkipReason() ?? false }, () => {
  it('three times: the line comes back on a new socket, the edge keeps its binding, and a call rings 10 s later', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(recordLineStates);
    await page.goto(`${APP_URL}/`);
    await waitForText(page, 'Get started', 30000);
    await signInWithEmail(page, 'alice@acme.test');
    await waitSignedIn(page, 30000);
    await waitLineState(page, CONNECTED);
    const instance = await instanceIdOf(page);
    await waitBinding(1001, true, 10000, instance);
    for (let round = 1; round <= 3; round++) {
      await freezeUntilLineDown(page, {
        freezeTcpPort,
        extension: 1001,
        instance,
        connected: CONNECTED,
        notConnected: NOT_CONNECTED,
      }).catch(async (e) => {
        throw new Error(`round ${round}: ${e.message}; line states: ${JSON.stringify(await lineStates(page))}`);
      });
      // what waited in the frozen connection has arrived by now; the registration must still stand
      await new Promise((r) => setTimeout(r, 10000));
      assert.ok(await bindingOf(1001, instance), `round ${round}: the edge still holds the line's binding`);
      assert.match(await callsTabLabel(page), CONNECTED, `round ${round}: and the line still says so`);
      const call = await ringsOnPage(page, 1001);
      assert.ok(call.rang, `round ${round}: the call rang on the page (${call.seen.join(' | ')})`);
    }
    await context.close();
  });
});
