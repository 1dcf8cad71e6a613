// Calls between two fixture users in Debian's Chromium through the local Kamailio edge, driven
// through the real screens with fake audio: dial from the dialpad, ring, answer, audio both ways,
// hang up; decline; cancel before the answer; an emergency code while the line is down.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';

import {
  audioPackets,
  byLabel,
  byTestId,
  control,
  dial,
  dialogText,
  displayText,
  gotoDialpad,
  openSignedIn,
  waitAudioBothWays,
  waitCallScreenGone,
  waitFor,
  waitInCall,
  startRegisteredPair,
} from './support.mjs';

let chromium;
let alice;
let bob;

before(async () => {
  ({ chromium, alice, bob } = await startRegisteredPair());
  await gotoDialpad(alice);
  await gotoDialpad(bob);
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

beforeEach(async () => {
  await control('POST', 'sip/reset');
});

describe('the dialpad with a number on it', () => {
  // The caret's running animations, and the frames a script asked for over a second.
  const caret = () =>
    alice.evaluate(async () => {
      let frames = 0;
      const raf = window.requestAnimationFrame;
      window.requestAnimationFrame = (f) => (frames++, raf(f));
      await new Promise((r) => setTimeout(r, 1000));
      window.requestAnimationFrame = raf;
      const shown = [...document.querySelectorAll('div, span')].some((e) => e.textContent === '|' && e.childElementCount === 0);
      const blinking = document
        .getAnimations()
        .filter((a) => a.effect?.target?.textContent === '|' && a.playState === 'running')
        .map((a) => {
          const { iterations, direction, duration } = a.effect.getTiming();
          return { iterations: String(iterations), direction, duration, opacity: a.effect.getKeyframes().map((k) => k.opacity) };
        });
      return { shown, blinking, frames };
    });

  it('blinks its caret as a CSS animation, with no script per frame, and holds it still with reduced motion', async () => {
    await alice.keyboard.press('Escape');
    for (const k of '555') await alice.keyboard.press(k);
    assert.deepEqual(await caret(), {
      shown: true,
      blinking: [{ iterations: 'Infinity', direction: 'alternate', duration: 500, opacity: ['1', '0'] }],
      frames: 0,
    });
    await alice.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    try {
      await waitFor(async () => (await caret()).blinking.length === 0, { what: 'the caret to stand still' });
      assert.deepEqual(await caret(), { shown: true, blinking: [], frames: 0 });
    } finally {
      await alice.emulateMediaFeatures([]);
      await alice.keyboard.press('Escape');
    }
  });
});

describe('a call from the dialpad', () => {
  it('rings the callee, connects audio both ways and returns both to idle on hang-up', async () => {
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
    // The callee sees the caller's directory name and the ringing state.
    await waitInCall(bob, 'Ringing');
    await waitInCall(alice, 'Ringing|Calling');
    await bob.$eval(byLabel('Answer call'), (b) => b.click());
    await waitInCall(bob, '^\\d\\d:\\d\\d$');
    await waitInCall(alice, '^\\d\\d:\\d\\d$');
    const a = await waitAudioBothWays(alice, 'the caller');
    const b = await waitAudioBothWays(bob, 'the callee');
    assert.ok(a.received > 0 && b.received > 0);
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
    assert.equal(await alice.$(byTestId('active-call-banner')), null);
    assert.equal(await bob.$(byTestId('active-call-banner')), null);
    // The number dialled is offered again for redial.
    await gotoDialpad(alice);
    await alice.waitForSelector(byLabel('Redial last number'), { timeout: 10000 });
  });

  it('tells the caller when the callee declines', async () => {
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Decline call'), { visible: true, timeout: 20000 });
    await bob.click(byLabel('Decline call'));
    await waitFor(async () => /Declined|Busy/.test(await dialogText(alice)), { what: 'the decline on the caller side' });
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
    await alice.evaluate(() => document.querySelector('#orvik-web-dialog-host button')?.click());
  });

  it('stops the ringing on the callee when the caller cancels first', async () => {
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
    // Nothing was answered, so no audio reached the callee and no end alert was shown.
    assert.equal((await audioPackets(bob)).received, 0);
    assert.equal(await dialogText(alice), '');
  });
});

describe('an emergency code while the line is down', () => {
  it('shows the hand-off text and places no call', async () => {
    const page = await openSignedIn(await chromium.browser.createBrowserContext(), 'bob@acme.test');
    // Take the line down: every REGISTER refused, then a fresh start of the page.
    await control('POST', 'sip/reject-register', { extension: '1002', code: 403, count: 50 });
    await page.reload();
    await page.waitForSelector(byTestId('dialpad-display'), { visible: true, timeout: 30000 });
    // With the line refused, an ordinary number cannot be called.
    await page.keyboard.press('1');
    await new Promise((r) => setTimeout(r, 4000));
    assert.equal(await page.$eval(byTestId('dialpad-action'), (b) => b.getAttribute('aria-disabled')), 'true');
    await page.keyboard.press('Escape');
    for (const k of '911') await page.keyboard.press(k);
    await page.click(byTestId('dialpad-action'));
    await waitFor(async () => (await dialogText(page)).includes('Call 911 from a phone'), { what: 'the emergency text' });
    assert.match(await dialogText(page), /isn't connected on this computer, so it can't place this call\. Dial 911 from a phone now\./);
    assert.equal((await audioPackets(page)).connections, 0, 'no call was set up');
    assert.equal(await displayText(page), '911');
    await page.browserContext().close();
  });
});
