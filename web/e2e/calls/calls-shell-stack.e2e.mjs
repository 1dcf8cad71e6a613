// A call between Chromium (alice) and the real shell (bob) through Kamailio with fake audio, End pressed with
// the mouse right after Answer, hold from the shell's in-call and transfer screens measured by alice's
// received audio energy, and a tel: link handed to the shell's second start: it opens the dialpad
// prefilled and dials nothing.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchPuppeteer } from '../lib/chromium.mjs';
import { linkHandlerBinary, runSecondInstance, shellSkipReason, startShell } from '../lib/shell.mjs';
import {
  byLabel,
  clickCentre,
  control,
  dial,
  dialogText,
  displayText,
  gotoDialpad,
  holdSilencesThenResumes,
  liveObjects,
  openSignedIn,
  press,
  signInShell,
  waitAudioBothWays,
  waitCallScreenGone,
  waitFor,
  waitHearing,
  waitInCall,
  waitRegistered,
  waitSilent,
} from './support.mjs';

const CONNECTED = '^\\d\\d:\\d\\d$';

const skip = shellSkipReason();
let chromium;
let shell;
let alice;
let bob;

describe('calls in the shell', { skip: skip ?? false }, () => {
  before(async () => {
    const health = await control('GET', 'health');
    assert.equal(health.status, 200, 'the local stack must be running (devstack/start)');
    await control('POST', 'sip/reset');
    chromium = await launchPuppeteer();
    alice = await openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
    shell = await startShell();
    // Weakly: the shell's page is checked below for what it still holds after its calls.
    bob = await signInShell(shell, 'bob@acme.test', { weakPcs: true });
    await Promise.all([waitRegistered(1001), waitRegistered(1002)]);
  });

  after(async () => {
    await shell?.stop();
    await chromium?.close();
  });

  it('rings the shell, connects audio both ways and ends on both sides', async () => {
    await gotoDialpad(alice);
    await dial(alice, '1002');
    // The root layout brings up the in-call screen as soon as the call rings.
    await bob.waitForSelector(byLabel('Answer call'), { timeout: 20000 }).catch(async (e) => {
      throw new Error(`${e.message}; shell shows: ${(await bob.evaluate(() => document.body.innerText)).slice(0, 400)}`);
    });
    // The ringtone is the one player out of the page; it plays while the call rings and stops once answered.
    const ringing = async () => (await liveObjects(bob, 'HTMLAudioElement', '(el) => !el.isConnected && !el.paused')).some(Boolean);
    await waitFor(ringing, { what: 'the ringtone playing in the shell' });
    await bob
      .$eval(byLabel('Answer call'), (b) => b.click())
      .catch(async (e) => {
        const seen = await bob.evaluate(() => document.body.innerText.replace(/\s+/g, ' ').slice(0, 500));
        throw new Error(`${e.message}; the shell shows: ${seen}`);
      });
    await waitInCall(bob, '^\\d\\d:\\d\\d$');
    await waitAudioBothWays(alice, 'Chromium');
    await waitAudioBothWays(bob, 'the shell');
    assert.equal(await ringing(), false, 'the ringtone stopped once the call was answered');
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
  });

  for (const afterMs of [0, 100]) {
    it(`ends as the user's own hang-up when End is pressed ${afterMs} ms after Answer, End staying where the mouse aims`, async () => {
      await gotoDialpad(alice);
      await dial(alice, '1002');
      await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
      const centre = (label) =>
        bob.evaluate((sel) => {
          const r = document.querySelector(sel)?.getBoundingClientRect();
          return r ? { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) } : null;
        }, byLabel(label));
      const end = await centre('Decline call');
      await control('DELETE', 'ingest');
      // the mouse presses Answer, then goes straight to where End was
      await clickCentre(bob, byLabel('Answer call'));
      if (afterMs) await new Promise((r) => setTimeout(r, afterMs));
      await bob.mouse.click(end.x, end.y);
      await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
      assert.equal(await dialogText(bob), '', 'no alert where the user ended the call');
      // the caller is told of a decline when the answer had not gone out yet
      if (await dialogText(alice)) {
        await clickCentre(alice, '#orvik-web-dialog-host button');
        await waitFor(async () => (await dialogText(alice)) === '', { what: "the caller's alert dismissed" });
      }
      // End stands where it stood while the call rang, in every state of the call
      await gotoDialpad(alice);
      await dial(alice, '1002');
      await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
      assert.deepEqual(await centre('Decline call'), end);
      await clickCentre(bob, byLabel('Answer call'));
      await waitInCall(bob, CONNECTED);
      assert.deepEqual(await centre('End call'), end);
      await bob.mouse.click(end.x, end.y);
      await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
      // nothing of it reached error tracking: no event reports the answer or the call as failed
      const reports = async () => {
        const { body } = await control('GET', 'ingest');
        return body.envelopes
          .flatMap((e) => e.items)
          .filter((i) => i.type === 'event')
          .map(({ payload: p }) => ({
            phase: p.tags?.sipPhase,
            text: [p.message, ...(p.exception?.values ?? []).map((v) => `${v.type}: ${v.value}`)].join(' '),
          }))
          .filter(
            (r) => r.phase === 'manual-answer' || r.phase === 'answer' || /not acceptable in state|could not be connected/i.test(r.text),
          );
      };
      for (const until = Date.now() + 3000; Date.now() < until; await new Promise((r) => setTimeout(r, 250)))
        assert.deepEqual(await reports(), []);
    });
  }

  it('silences the held caller and brings the audio back, from the in-call and the transfer screens; the caller holds the resumed call in turn', async () => {
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await press(bob, 'Answer call');
    await waitInCall(bob, CONNECTED);
    const heard = await holdSilencesThenResumes(bob, alice, 'alice');
    // the caller holds the call the shell resumed, and resumes it: the shell's answer fits the caller's offer
    await holdSilencesThenResumes(alice, bob, 'the shell');

    // The transfer screen holds the caller while it is open and lets go when it closes.
    await press(bob, 'Transfer call');
    await waitFor(async () => (await bob.evaluate(() => document.body.innerText)).includes('Caller is on hold'), {
      what: 'the transfer hold',
    });
    await waitSilent(alice, 'alice, held for a transfer', heard / 20);
    if (process.env.ORVIK_SCREENSHOT_DIR) await bob.screenshot({ path: `${process.env.ORVIK_SCREENSHOT_DIR}/transfer-shell.png` });
    await press(bob, 'Cancel transfer');
    await waitInCall(bob, CONNECTED);
    await waitHearing(alice, 'alice, after the transfer screen closed', heard / 5);

    await press(alice, 'End call');
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
  });

  it('opens the dialpad prefilled from a tel: link given to a second start, without dialling', async () => {
    // as the desktop entry passes it on (its link handler), then as the program itself is started with it
    const handed = await runSecondInstance(shell, ['tel:+1-212-555-0177'], { bin: linkHandlerBinary() });
    assert.equal(handed.code, 0, handed.output);
    await waitFor(async () => (await displayText(bob).catch(() => null)) === '+12125550177', {
      what: 'the dialpad prefilled through the link handler',
    });
    const second = await runSecondInstance(shell, ['tel:+1-212-555-0100']);
    assert.equal(second.code, 0);
    await waitFor(async () => (await displayText(bob).catch(() => null)) === '+12125550100', {
      what: 'the prefilled dialpad',
    });
    // Give a wrongly wired link time to dial, then check nothing was offered: the number on the
    // dialpad readies the call's connection, and that is all it does.
    await new Promise((r) => setTimeout(r, 1500));
    const open = await bob.evaluate(() =>
      window.__orvikPcs.filter((pc) => pc.signalingState !== 'closed').map((pc) => !!pc.localDescription),
    );
    assert.deepEqual(open, [false]);
    assert.equal(await bob.$(byLabel('End call')), null);
  });

  it('keeps nothing of its calls once they are over: no connection but the next one readied, no sound left waiting', async () => {
    // One more call, ended from the shell with the mouse, as a person ends it (the hang-up sound plays).
    await dial(bob, '1001');
    await press(alice, 'Answer call');
    await waitInCall(bob, CONNECTED);
    await waitAudioBothWays(bob, 'the shell');
    await clickCentre(bob, byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
    // The dialpad readies the next call's connection once a number is typed.
    await bob.keyboard.press('5');
    await waitFor(() => bob.evaluate(() => window.__orvikPcs.some((pc) => pc.signalingState !== 'closed')), {
      what: 'the next call readied',
    });
    // Each answers once it holds (the hang-up sound lets go of its clip when it has been heard).
    const readied = [{ state: 'stable', offered: false, answered: false }];
    const describePc = '(pc) => ({ state: pc.signalingState, offered: !!pc.localDescription, answered: !!pc.remoteDescription })';
    await waitFor(async () => JSON.stringify(await liveObjects(bob, 'RTCPeerConnection', describePc)) === JSON.stringify(readied), {
      timeout: 15000,
      what: 'no peer connection in the page but the one readied',
    }).catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify(await liveObjects(bob, 'RTCPeerConnection', describePc))}`));
    await waitFor(async () => !(await liveObjects(bob, 'HTMLAudioElement', '(el) => !el.isConnected && !el.paused')).some(Boolean), {
      timeout: 15000,
      what: 'no audio element out of the page left waiting to play',
    });
    await bob.keyboard.press('Escape');
  });
});
