// In-call operations between three signed-in users in Debian's Chromium through the local Kamailio edge,
// with fake audio measured from the receivers' statistics: hold and resume, hold-and-answer then swap,
// and a blind transfer of a baresip caller; DTMF arriving at baresip as RFC 4733 and, without
// telephone-event, as SIP INFO.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { WEB_DIR } from '../lib/serve.mjs';
import {
  byLabel,
  byTestId,
  control,
  dial,
  energyDuring,
  gotoDialpad,
  openSignedIn,
  waitCallScreenGone,
  waitFor,
  waitHearing,
  waitInCall,
  waitRegistered,
  waitSilent,
} from './support.mjs';

const DEVSTACK = join(WEB_DIR, '..', 'devstack');
const CONNECTED = '^\\d\\d:\\d\\d$';

let chromium;
let alice;
let bob;
let erin;
let Baresip;

async function press(page, label) {
  await page.waitForSelector(byLabel(label), { visible: true, timeout: 20000 });
  await page.$eval(byLabel(label), (b) => b.click());
}

async function answer(page) {
  await press(page, 'Answer call');
  await waitInCall(page, CONNECTED);
}

async function endAll() {
  for (const p of [alice, bob, erin]) {
    for (let i = 0; i < 3 && (await p.$(byLabel('End call'))); i++) {
      await p.$eval(byLabel('End call'), (b) => b.click()).catch(() => undefined);
      await new Promise((r) => setTimeout(r, 500));
    }
  }
  await Promise.all([alice, bob, erin].map((p) => waitCallScreenGone(p).catch(() => undefined)));
}

async function startPeer(user, password) {
  const peer = new Baresip({ user, password, domain: 'korvanet.localhost' });
  await peer.start();
  await waitFor(() => peer.registered(), { what: `baresip ${user} registered`, timeout: 20000 });
  return peer;
}

before(async () => {
  const health = await control('GET', 'health');
  assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
  await control('POST', 'reset');
  const { tsImport } = await import(join(DEVSTACK, 'node_modules', 'tsx', 'dist', 'esm', 'api', 'index.mjs'));
  ({ Baresip } = await tsImport(join(DEVSTACK, 'test', 'baresip.ts'), import.meta.url));
  // The test's network namespace has only loopback, which WebRTC skips unless told otherwise.
  chromium = await launchPuppeteer({ args: ['--allow-loopback-in-peer-connection'] });
  const contexts = await Promise.all([1, 2, 3].map(() => chromium.browser.createBrowserContext()));
  [alice, bob, erin] = await Promise.all([
    openSignedIn(contexts[0], 'alice@acme.test'),
    openSignedIn(contexts[1], 'bob@acme.test'),
    openSignedIn(contexts[2], 'erin@acme.test'),
  ]);
  await Promise.all([waitRegistered(1001), waitRegistered(1002), waitRegistered(1003)]);
  await Promise.all([alice, bob, erin].map(gotoDialpad));
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

beforeEach(async () => {
  await control('POST', 'sip/reset');
});

describe('hold', () => {
  it('stops the held side hearing the caller and brings the audio back on resume', async () => {
    await dial(alice, '1002');
    await answer(bob);
    await waitInCall(alice, CONNECTED);
    const heard = await waitHearing(bob, 'the callee', 0);
    await press(alice, 'Hold call');
    await waitInCall(alice, '^On hold$');
    // The held party hears nothing: no RTP from a sendonly hold whose microphone is switched off.
    await waitSilent(bob, 'the held callee', heard / 20);
    await press(alice, 'Hold call');
    await waitInCall(alice, CONNECTED);
    await waitHearing(bob, 'the resumed callee', heard / 5);
    await endAll();
  });
});

describe('call waiting', () => {
  it('holds the first call to answer the second, then swaps back', async () => {
    await dial(alice, '1002');
    await answer(bob);
    await waitInCall(alice, CONNECTED);
    const bobHeard = await waitHearing(bob, 'bob', 0);
    await dial(erin, '1001');
    await alice.waitForSelector(byTestId('waiting-call-banner'), { visible: true, timeout: 20000 });
    await press(alice, 'Hold current call and answer incoming');
    await alice.waitForSelector(byTestId('held-call-pill'), { visible: true, timeout: 20000 });
    await waitInCall(erin, CONNECTED);
    const erinHeard = await waitHearing(erin, 'erin, answered', 0);
    await waitSilent(bob, 'bob, held', bobHeard / 20);

    await alice.$eval(byTestId('held-call-pill'), (b) => b.click());
    await waitHearing(bob, 'bob, swapped back', bobHeard / 5);
    await waitSilent(erin, 'erin, now held', erinHeard / 20);
    const pill = await alice.$eval(byTestId('held-call-pill'), (el) => el.getAttribute('aria-label'));
    assert.match(pill, /^On hold: .+\. Tap to swap calls\.$/);
    await endAll();
  });
});

describe('DTMF to a desktop SIP peer', () => {
  let peer;
  after(async () => peer?.stop());

  it('arrives as RFC 4733 events, and as SIP INFO when the call has no telephone-event', async () => {
    peer = await startPeer('1100', 'sip-1100-dev');
    for (const mode of ['rfc4733', 'info']) {
      if (mode === 'info') await control('POST', 'sip/strip-telephone-event', { extension: '1100' });
      await gotoDialpad(alice);
      await dial(alice, '1100');
      const ringStart = peer.log.length;
      await waitFor(() => /incoming call/i.test(peer.log.slice(ringStart)), { what: `the call ringing at baresip:\n${peer.log.slice(-1500)}` });
      await peer.command('accept');
      await waitInCall(alice, CONNECTED);
      await press(alice, 'Open keypad');
      const logStart = peer.log.length;
      for (const k of '19#') await alice.keyboard.press(k);
      const pattern = mode === 'rfc4733' ? /received event: '([0-9#*])' \(end=1\)/g : /received DTMF: '([0-9#*])'/g;
      await waitFor(() => [...peer.log.slice(logStart).matchAll(pattern)].length >= 3, { what: `three digits by ${mode} at baresip:\n${peer.log.slice(-2000)}` });
      assert.deepEqual([...peer.log.slice(logStart).matchAll(pattern)].map((m) => m[1]).slice(0, 3), ['1', '9', '#']);
      if (mode === 'info') assert.doesNotMatch(peer.log.slice(logStart), /received event:/);
      await press(alice, 'End call');
      await waitCallScreenGone(alice);
    }
  });
});

describe('blind transfer', () => {
  let peer;
  after(async () => peer?.stop());

  it('hands a caller over to another user, whose screen then hears the caller', async () => {
    peer = await startPeer('1100', 'sip-1100-dev');
    await peer.command('dial', 'sip:1001@korvanet.localhost');
    await answer(alice);
    await waitHearing(alice, 'alice from baresip', 0);
    await press(alice, 'Transfer call');
    await waitFor(async () => (await alice.evaluate(() => document.body.innerText)).includes('Caller is on hold'), { what: 'the caller held for the transfer' });
    for (const k of '1002') await alice.keyboard.press(k);
    await alice.keyboard.press('Enter');
    await answer(bob);
    // The transferee's audio reaches the target, and the transferor's call is over.
    await waitHearing(bob, 'bob from the transferred caller', 0);
    await waitCallScreenGone(alice);
    assert.ok((await energyDuring(bob, 1500)) > 0);
    await endAll();
  });
});
