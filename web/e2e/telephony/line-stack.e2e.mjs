// The SIP line in Debian's Chromium against the local Kamailio edge: a fixture user registers, three
// refused REGISTERs stop the line, a lost edge connection comes back by itself, and sign-out un-REGISTERs.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { APP_URL, signInWithEmail, waitForText, waitSignedIn } from '../session/support.mjs';
import {
  bindingOf,
  callsTabLabel,
  control,
  hideAndShow,
  installSipSocketSwitch,
  instanceIdOf,
  lineStates,
  recordLineStates,
  waitFor,
  logoutWithToken,
  trackBearer,
  waitBinding,
  waitLineState,
} from './support.mjs';

const CONNECTED = /phone connected$/;
const NOT_CONNECTED = /phone not connected$/;

let chromium;

async function openSignedIn(email) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(installSipSocketSwitch);
  await page.evaluateOnNewDocument(recordLineStates);
  const bearer = trackBearer(page);
  await page.goto(`${APP_URL}/`);
  await waitForText(page, 'Get started', 30000);
  await signInWithEmail(page, email);
  await waitSignedIn(page, 30000);
  return { page, context, bearer };
}

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  chromium = await launchPuppeteer();
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

describe('the line', () => {
  it('registers a fixture user, survives a lost edge connection and un-REGISTERs on sign-out', async () => {
    const alice = await openSignedIn('alice@acme.test');
    await waitLineState(alice.page, CONNECTED);
    const instance = await instanceIdOf(alice.page);
    await waitBinding(1001, true, 30000, instance);
    const binding = await bindingOf(1001, instance);
    assert.equal(binding.regId, 1, `the binding carries reg-id 1: ${JSON.stringify(binding)}`);
    assert.match(binding.instance, /urn:uuid:[0-9a-f-]{36}/, 'and the device instance id');

    // The edge goes away: the open connection drops and new ones fail for a few seconds.
    await alice.page.evaluate(() => window.__orvikSipSwitch.cut());
    await waitLineState(alice.page, NOT_CONNECTED, 10000);
    await new Promise((r) => setTimeout(r, 4000));
    const attemptsWhileDown = await alice.page.evaluate(() => window.__orvikSipSwitch.opened);
    assert.ok(attemptsWhileDown >= 2, `the line kept trying while the edge was down (${attemptsWhileDown} connections)`);
    await alice.page.evaluate(() => window.__orvikSipSwitch.restore());
    await waitLineState(alice.page, CONNECTED, 45000);
    await waitBinding(1001, true, 30000, instance);

    // Sign-out: the service ends the session; the page notices on its next return to the foreground.
    assert.ok(alice.bearer.token, 'the page called the service with a bearer token');
    assert.equal(await logoutWithToken(alice.bearer.token), 200);
    await hideAndShow(alice.page);
    await waitForText(alice.page, 'Get started', 30000);
    await waitBinding(1001, false, 15000, instance);
    assert.doesNotMatch(await callsTabLabel(alice.page), CONNECTED);
    await alice.context.close();
  });

  it('stops with auth_error after the edge refuses REGISTER three times, and does not retry by itself', async () => {
    await control('POST', 'sip/reject-register', { extension: '1002', code: 401, count: 3 });
    const bob = await openSignedIn('bob@acme.test');
    // auth_error has no spoken line state (the tab's label names no phone state) and no registration dot; the ladder would have retried within 4 s.
    await waitFor(
      async () => (await lineStates(bob.page)).some((l) => NOT_CONNECTED.test(l)) && !/phone/.test(await callsTabLabel(bob.page)),
      {
        timeout: 30000,
        what: 'the line to fail and stop',
      },
    ).catch(async (e) => {
      throw new Error(`${e.message}; line states: ${JSON.stringify(await lineStates(bob.page))}`);
    });
    await new Promise((r) => setTimeout(r, 8000));
    // The tab's label still counts unread voicemail, but names no phone state.
    assert.doesNotMatch(await callsTabLabel(bob.page), /phone/);
    assert.equal(await bob.page.$('[data-testid="registration-dot"]'), null);
    const instance = await instanceIdOf(bob.page);
    assert.match(instance ?? '', /^[0-9a-f-]{36}$/);
    assert.equal(await bindingOf(1002, instance), null);
    // A new attempt (here a window focus) is refused by nothing any more and registers.
    await bob.page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await waitLineState(bob.page, CONNECTED, 20000);
    await waitBinding(1002, true, 30000, instance);
    await bob.context.close();
  });
});
