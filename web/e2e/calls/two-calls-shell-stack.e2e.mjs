// Two calls and transfers in the real shell: bob signed into the shell, alice and erin in Debian's
// Chromium, through the local Kamailio edge, every fake microphone a tone of its own, and what each side
// PLAYS read by frequency. At a person's pace (the mouse on the real controls, a few seconds in each state)
// the shell holds one call to answer another, swaps both ways and gets the held call back when either call
// ends, hearing each time the party it talks to from a live track; it follows an attended transfer as the
// transferee (naming the target) and hands a caller over by a blind one; its call screen is left with
// Escape or Alt+Left and the banner leads back (from the transfer screen too, releasing the hold); and
// with Wi-Fi Only Calling on its line stays unregistered under the "Wi-Fi Only" badge.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';

import { blockPorts, netFaultSkipReason } from '../lib/netfault.mjs';
import { shellSkipReason, startShell } from '../lib/shell.mjs';
import { clickSwitch, switchValue } from '../settings/support.mjs';
import {
  byLabel,
  byTestId,
  clickCentre,
  control,
  dial,
  gotoDialpad,
  press,
  signInShell,
  waitCallScreenGone,
  waitFor,
  waitInCall,
  waitRegistered,
} from './support.mjs';
import { TONE, fakeMicFlag, partyActions, playedTracks, startTrio } from './tones.mjs';

const skip = shellSkipReason();
let chromium;
let shell;
let P;
let act;

const registered = async (extension) =>
  ((await control('GET', 'sip/registrations')).body?.registrations ?? []).some((b) => String(b.aor) === String(extension));
const onCallScreen = (page) => page.evaluate(() => !!document.querySelector('[data-testid="in-call-state"]'));
const sipBadge = (page) => page.$eval(byTestId('sip-status-row'), (el) => el.textContent).catch(() => '');

// How long a person stays in a state before the next press or before listening: long enough for what a
// held call's connection does after the hold to have happened.
const DWELL_MS = 3000;
const dwell = () => new Promise((r) => setTimeout(r, DWELL_MS));

/** Presses the held-call pill with the mouse and waits until the swap has gone through. */
async function swap(page) {
  const pill = byTestId('held-call-pill');
  const was = await page.$eval(pill, (el) => el.getAttribute('aria-label'));
  await clickCentre(page, pill);
  await waitFor(
    () => page.$eval(pill, (el, w) => el.getAttribute('aria-label') !== w && el.getAttribute('aria-disabled') !== 'true', was),
    { what: 'the swap' },
  );
}

/** Presses the control with that accessibility label with the mouse, once it shows. */
async function mousePress(page, label) {
  await page.waitForSelector(byLabel(label), { visible: true, timeout: 20000 });
  await clickCentre(page, byLabel(label));
}

/** What the shell's user hears: that party's tone and no one else's, from a track that is live. */
async function shellHears(party) {
  await act.hears('bob', party);
  assert.deepEqual(await playedTracks(P.bob), [{ readyState: 'live', muted: false }], `the shell plays ${party}'s live track`);
}

/** Erin calls the shell, which is on a call with alice: the user holds alice's call and answers erin. */
async function holdAndAnswerErin() {
  await gotoDialpad(P.erin);
  await dial(P.erin, '1002');
  await P.bob.waitForSelector(byTestId('waiting-call-banner'), { visible: true, timeout: 20000 });
  await dwell();
  await mousePress(P.bob, 'Hold current call and answer incoming');
  await waitInCall(P.erin, act.CONNECTED);
  await P.bob.waitForSelector(byTestId('held-call-pill'), { visible: true, timeout: 20000 });
  await dwell();
  await Promise.all([shellHears('erin'), act.hears('erin', 'bob'), act.hearsNobody('alice')]);
}

/** The page's call, read from its connection: its ICE user fragment (a new one is an ICE restart), its ICE
 * state and the ports of its local candidates (its sockets, and its relays' on the TURN server). */
const callPath = (page) =>
  page.evaluate(async () => {
    const pc = (window.__orvikPcs ?? []).filter((c) => c.signalingState !== 'closed' && c.iceConnectionState !== 'new').at(-1);
    if (!pc) return null;
    const ports = [];
    (await pc.getStats()).forEach((s) => {
      if (s.type === 'local-candidate') ports.push(s.port, s.relatedPort);
    });
    return {
      ufrag: /a=ice-ufrag:(\S+)/.exec(pc.localDescription?.sdp ?? '')?.[1] ?? null,
      ice: pc.iceConnectionState,
      ports: ports.filter((n) => Number.isInteger(n) && n > 0),
    };
  });

describe('the shell with two other users', { skip: skip ?? false }, () => {
  before(async () => {
    chromium = await startTrio(['alice', 'erin']);
    shell = await startShell({ chromiumFlags: [fakeMicFlag(TONE.bob)] });
    P = { ...chromium.pages, bob: await signInShell(shell, 'bob@acme.test') };
    await waitRegistered(1002);
    act = await partyActions(P);
  });

  after(async () => {
    await control('POST', 'sip/reset').catch(() => undefined);
    await shell?.stop();
    await chromium?.close();
  });

  beforeEach(async () => {
    await control('POST', 'sip/reset');
  });

  afterEach(() => act?.endAll());

  describe('two calls in the shell', () => {
    it("at a person's pace, with the mouse: holds a call to answer a second, swaps both ways, and hears the held call again when either call ends", async () => {
      await gotoDialpad(P.alice);
      await dial(P.alice, '1002');
      await mousePress(P.bob, 'Answer call');
      await waitInCall(P.bob, act.CONNECTED);
      await dwell();
      await Promise.all([shellHears('alice'), act.hears('alice', 'bob')]);

      await holdAndAnswerErin();
      // swap back to alice, then to erin again
      for (const [front, held] of [
        ['alice', 'erin'],
        ['erin', 'alice'],
      ]) {
        await swap(P.bob);
        await dwell();
        await Promise.all([shellHears(front), act.hears(front, 'bob'), act.hearsNobody(held)]);
      }

      // the held call comes back by itself once the other one is over: the pill goes, the shell talks to it
      const promoted = async (ended, back) => {
        await waitCallScreenGone(P[ended]);
        await P.bob.waitForFunction((sel) => !document.querySelector(sel), { timeout: 20000 }, byTestId('held-call-pill'));
        await waitInCall(P.bob, act.CONNECTED);
        await dwell();
        await Promise.all([shellHears(back), act.hears(back, 'bob')]);
      };
      // the user ends erin's call: alice's comes back
      await mousePress(P.bob, 'End call');
      await promoted('erin', 'alice');

      // erin calls again and is answered over alice, who then hangs up: erin's call comes back
      await holdAndAnswerErin();
      await press(P.alice, 'End call');
      await promoted('alice', 'erin');
    });

    it(
      'a held call whose media path breaks comes back: its far end restarts ICE, the call stays held and silent, and the swap back hears it both ways',
      { skip: netFaultSkipReason() ?? false },
      async () => {
        await gotoDialpad(P.alice);
        await dial(P.alice, '1002');
        await mousePress(P.bob, 'Answer call');
        await waitInCall(P.bob, act.CONNECTED);
        await dwell();
        await holdAndAnswerErin();
        // alice's media path breaks while the shell holds her: her end sees ICE fail and restarts it by re-INVITE
        const before = await callPath(P.alice);
        const cut = blockPorts(before.ports);
        try {
          await waitFor(async () => (await callPath(P.alice))?.ufrag !== before.ufrag, {
            timeout: 30000,
            what: "alice's ICE restart offer",
          });
        } finally {
          cut.release();
        }
        await waitFor(
          async () => {
            const path = await callPath(P.alice);
            if (!path) throw new Error('alice has no call any more');
            return ['connected', 'completed'].includes(path.ice);
          },
          { timeout: 20000, what: "alice's call connected again" },
        );
        await dwell();
        // still held in silence, still the shell's held call
        const pill = await P.bob.$eval(byTestId('held-call-pill'), (el) => el.getAttribute('aria-label')).catch(() => null);
        assert.ok(pill, "the shell still holds alice's call after her ICE restart");
        await waitInCall(P.alice, act.CONNECTED);
        await Promise.all([shellHears('erin'), act.hearsNobody('alice')]);
        await swap(P.bob);
        await dwell();
        await Promise.all([shellHears('alice'), act.hears('alice', 'bob'), act.hearsNobody('erin')]);
      },
    );

    it('as the transferee of an attended transfer: the shell follows the REFER, talks to the target and names it', async () => {
      await act.call('bob', 'alice');
      await press(P.alice, 'Transfer call');
      // the mode clicked with the mouse, the number typed and Enter: the consult starts
      await mousePress(P.alice, 'Attended (warm) transfer');
      for (const k of '1003') await P.alice.keyboard.press(k);
      await P.alice.keyboard.press('Enter');
      await act.answer(P.erin);
      await waitFor(async () => (await P.alice.$eval(byTestId('consult-state'), (el) => el.textContent).catch(() => '')) === 'Connected', {
        what: 'the consult connected',
      });
      await press(P.alice, 'Complete transfer');
      await waitFor(async () => (await P.erin.$eval(byTestId('in-call-number'), (el) => el.textContent).catch(() => '')) === '1002', {
        what: 'the shell on the target screen',
      });
      await Promise.all([act.hears('bob', 'erin'), act.hears('erin', 'bob')]);
      // the shell's screen names the target as the edge asserts it, never its device's contact name
      const shown = () =>
        P.bob.evaluate(() =>
          ['in-call-name', 'in-call-number'].map((id) => document.querySelector(`[data-testid="${id}"]`)?.textContent ?? null),
        );
      await waitFor(async () => (await shown())[0] === 'Erin Evans', {
        what: `the target named on the shell (it shows ${JSON.stringify(await shown())})`,
      });
      assert.deepEqual(await shown(), ['Erin Evans', '1003']);
      await waitCallScreenGone(P.alice);
      await waitFor(() => act.idle(P.alice), { what: 'the transferor without a call' });
    });

    it('as the transferor of a blind transfer: the caller reaches the target and the shell is free', async () => {
      await act.call('erin', 'bob');
      await press(P.bob, 'Transfer call');
      await waitFor(async () => (await P.bob.evaluate(() => document.body.innerText)).includes('Caller is on hold'), {
        what: 'the caller held for the transfer',
      });
      // the mode clicked with the mouse, then the number and Enter on the keyboard
      await mousePress(P.bob, 'Blind transfer');
      for (const k of '1001') await P.bob.keyboard.press(k);
      await P.bob.keyboard.press('Enter');
      await act.answer(P.alice);
      await Promise.all([act.hears('alice', 'erin'), act.hears('erin', 'alice')]);
      await waitCallScreenGone(P.bob);
      await waitFor(() => act.idle(P.bob), { what: 'the shell without a call' });
    });
  });

  describe('leaving the call screen in the shell', () => {
    it('Escape and Alt+Left go back to the app under the banner; the banner leads back, also from the transfer screen', async () => {
      await act.call('alice', 'bob');
      for (const keys of [['Escape'], ['Alt', 'ArrowLeft']]) {
        await P.bob.keyboard.down(keys[0]);
        if (keys[1]) await P.bob.keyboard.press(keys[1]);
        await P.bob.keyboard.up(keys[0]);
        await P.bob.waitForSelector(byTestId('active-call-banner'), { visible: true, timeout: 20000 });
        await waitFor(async () => !(await onCallScreen(P.bob)), { what: `the call screen left by ${keys.join('+')}` });
        await act.hears('bob', 'alice');
        await P.bob.click(byTestId('active-call-banner-return'));
        await waitInCall(P.bob, act.CONNECTED);
      }
      // the transfer screen holds the caller; going back to the call by the banner lets go of the hold
      await press(P.bob, 'Transfer call');
      await waitFor(async () => (await P.bob.evaluate(() => document.body.innerText)).includes('Caller is on hold'), {
        what: 'the transfer hold',
      });
      await act.hearsNobody('alice');
      await P.bob.click(byTestId('active-call-banner-return'));
      await waitInCall(P.bob, act.CONNECTED);
      assert.equal(await P.bob.$('[aria-label="Cancel transfer"]'), null);
      await Promise.all([act.hears('alice', 'bob'), act.hears('bob', 'alice')]);
    });
  });

  describe('Wi-Fi Only Calling in the shell', () => {
    it('keeps the line unregistered under the "Wi-Fi Only" badge while on, and registers it again when off', async () => {
      await P.bob.click(byTestId('tab-more'));
      await clickSwitch(P.bob, 'Wi-Fi Only Calling');
      await waitFor(() => switchValue(P.bob, 'Wi-Fi Only Calling'), { what: 'the switch on' });
      await waitFor(async () => (await sipBadge(P.bob)).includes('Wi-Fi Only'), { what: 'the "Wi-Fi Only" badge' });
      await waitFor(async () => !(await registered(1002)), { what: 'the shell line unregistered' });
      // a focus or a return to the window tries the line again, and finds the same
      await P.bob.evaluate(() => window.dispatchEvent(new Event('focus')));
      await new Promise((r) => setTimeout(r, 2000));
      assert.equal(await registered(1002), false);
      assert.match(await sipBadge(P.bob), /Wi-Fi Only/);

      await clickSwitch(P.bob, 'Wi-Fi Only Calling');
      await waitRegistered(1002);
      await waitFor(async () => (await sipBadge(P.bob)).includes('Registered'), { what: 'the "Registered" badge' });
    });
  });
});
