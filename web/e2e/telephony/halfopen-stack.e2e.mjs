// A half-open SIP WebSocket in Debian's Chromium against the local edge: the socket stays open but
// nothing passes. The line must stop showing "connected" on its own and come back on a fresh socket.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_URL, signInWithEmail, waitForText, waitSignedIn } from '../session/support.mjs';
import { control, installSipSocketSwitch, lineStates, recordLineStates, waitBinding, waitLineState } from './support.mjs';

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
