// Two calls at once between three signed-in users in Debian's Chromium through the local Kamailio edge.
// Each user's fake microphone plays a tone of their own, and what each page PLAYS is read by frequency:
// after hold-and-answer, after every swap (both ways, repeated), after the promotion of the held call,
// during a consult and after it is cancelled, and after a microphone switch made while muted — the user
// hears exactly the party of the current call, and a held party hears nothing of the user.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';

import {
  byLabel,
  byTestId,
  clickCentre,
  clickText,
  control,
  dial,
  gotoDialpad,
  press,
  waitCallScreenGone,
  waitFor,
  waitInCall,
} from './support.mjs';
import { partyActions, startTrio } from './tones.mjs';

let trio;
let P;
let hears;
let hearsNobody;
let answer;
let call;
let endAll;
let CONNECTED;

/** Presses the held-call pill and waits until the swap has gone through (the pill names the other call). */
async function swap(page) {
  const pill = byTestId('held-call-pill');
  const before = await page.$eval(pill, (el) => el.getAttribute('aria-label'));
  await page.$eval(pill, (b) => b.click());
  await waitFor(
    () => page.$eval(pill, (el, was) => el.getAttribute('aria-label') !== was && el.getAttribute('aria-disabled') !== 'true', before),
    { what: 'the swap' },
  );
}

/** The seconds the in-call screen's timer shows. */
async function timerSeconds(page) {
  const text = await page.$eval(byTestId('in-call-state'), (el) => el.textContent);
  const m = /^(\d+):(\d\d)$/.exec(text);
  assert.ok(m, `the call timer reads "${text}"`);
  return Number(m[1]) * 60 + Number(m[2]);
}

before(async () => {
  trio = await startTrio();
  P = trio.pages;
  ({ CONNECTED, hears, hearsNobody, answer, call, endAll } = await partyActions(P));
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await trio?.close();
});

beforeEach(async () => {
  await control('POST', 'sip/reset');
});

afterEach(() => endAll());

describe('two calls at once', () => {
  it('hold-and-answer, swaps both ways and the promotion of the held call: the user hears whom they talk to', async () => {
    await call('bob', 'alice');
    const bobCallFrom = Date.now();
    await Promise.all([hears('alice', 'bob'), hears('bob', 'alice')]);

    await gotoDialpad(P.erin);
    await dial(P.erin, '1001');
    await P.alice.waitForSelector(byTestId('waiting-call-banner'), { visible: true, timeout: 20000 });
    await press(P.alice, 'Hold current call and answer incoming');
    await P.alice.waitForSelector(byTestId('held-call-pill'), { visible: true, timeout: 20000 });
    await waitInCall(P.erin, CONNECTED);
    await Promise.all([hears('alice', 'erin'), hears('erin', 'alice'), hearsNobody('bob')]);

    // swap to bob, back to erin, to bob again: each time the other one waits in silence
    for (const [front, held] of [
      ['bob', 'erin'],
      ['erin', 'bob'],
      ['bob', 'erin'],
    ]) {
      await swap(P.alice);
      await Promise.all([hears('alice', front), hears(front, 'alice'), hearsNobody(held)]);
    }
    // bob's call, in front again, shows how long it has lasted, not the time since the swap
    const lasted = (Date.now() - bobCallFrom) / 1000;
    assert.ok((await timerSeconds(P.alice)) >= lasted - 3, `the timer shows the call's length (${lasted} s)`);

    // bob hangs up: erin's call comes back by itself, resumed
    await press(P.bob, 'End call');
    await waitCallScreenGone(P.bob);
    await P.alice.waitForFunction((sel) => !document.querySelector(sel), { timeout: 20000 }, byTestId('held-call-pill'));
    await waitInCall(P.alice, CONNECTED);
    await Promise.all([hears('alice', 'erin'), hears('erin', 'alice')]);
  });

  it('a consult plays the consulted party with the caller held in silence; cancelling it brings the caller back', async () => {
    await call('bob', 'alice');
    await press(P.alice, 'Transfer call');
    // the mode clicked with the mouse, the number typed and Enter: the consult starts
    await clickCentre(P.alice, byLabel('Attended (warm) transfer'));
    for (const k of '1003') await P.alice.keyboard.press(k);
    await P.alice.keyboard.press('Enter');
    await answer(P.erin);
    await waitFor(async () => (await P.alice.$eval(byTestId('consult-state'), (el) => el.textContent).catch(() => '')) === 'Connected', {
      what: 'the consult connected',
    });
    await Promise.all([hears('alice', 'erin'), hears('erin', 'alice'), hearsNobody('bob')]);

    await press(P.alice, 'Cancel consult, return to primary call');
    await waitCallScreenGone(P.erin);
    await waitInCall(P.alice, CONNECTED);
    await Promise.all([hears('alice', 'bob'), hears('bob', 'alice')]);
  });
});

describe('the microphone during a call', () => {
  it('is changed on the audio-devices screen, reached by going back from the call; a muted user stays unheard', async () => {
    await call('alice', 'bob');
    await hears('bob', 'alice');
    await press(P.alice, 'Mute microphone');
    await hearsNobody('bob');
    const microphone = () =>
      P.alice.evaluate(() => {
        const pc = window.__orvikPcs.find((c) => c.connectionState === 'connected');
        return (
          pc
            ?.getSenders()
            .find((s) => s.track?.kind === 'audio')
            ?.track.getSettings().deviceId ?? null
        );
      });
    const before = await microphone();

    // back to the app (the call goes on under its banner), More, Audio Devices
    await P.alice.keyboard.press('Escape');
    await P.alice.waitForSelector(byTestId('active-call-banner'), { visible: true, timeout: 20000 });
    await P.alice.click(byTestId('tab-more'));
    await clickText(P.alice, 'Audio Devices');
    const chosen = await waitFor(
      () =>
        P.alice.evaluate((sel) => {
          const row = [...document.querySelectorAll(`${sel} [role="radio"]`)].find(
            (r) => r.getAttribute('aria-checked') !== 'true' && r.getAttribute('aria-label') !== 'System Default',
          );
          if (!row) return null;
          row.click();
          return row.getAttribute('aria-label');
        }, byTestId('audio-devices-microphones')),
      { what: 'a microphone to choose' },
    );
    await waitFor(async () => (await microphone()) !== before, { what: `the call on the microphone "${chosen}"` });
    // the new microphone is muted as the old one was
    await new Promise((r) => setTimeout(r, 1000));
    await hearsNobody('bob');

    await P.alice.click(byTestId('active-call-banner-return'));
    await waitInCall(P.alice, CONNECTED);
    assert.equal(await P.alice.$eval(byTestId('tile-mute'), (el) => el.textContent), 'Unmute');
    await press(P.alice, 'Mute microphone');
    await hears('bob', 'alice');
  });
});
