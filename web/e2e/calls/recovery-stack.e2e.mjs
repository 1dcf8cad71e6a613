// Calls and lines that survive the SIP edge going away, in Debian's Chromium against the local stack:
// Kamailio restarted under an answered call (audio measured on both sides before and after, the lines
// re-register, the hang-up ends the call on both sides with the connection-lost text, a new call works),
// and Kamailio stopped and started again while the lines are idle.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startEdge, stopEdge } from '../lib/edge.mjs';
import {
  byLabel,
  control,
  dial,
  dialogText,
  gotoDialpad,
  waitAudioBothWays,
  waitCallScreenGone,
  waitFor,
  waitInCall,
  waitRegistered,
  startRegisteredPair,
} from './support.mjs';

const LOST = 'The connection to Korvanet was lost, so this call ended. Check your connection and call back if needed.';
const TIMER = '^\\d\\d:\\d\\d$';

let chromium;
let alice;
let bob;

/** Inbound audio of the page's live connections: packets and the decoder's summed audio energy. */
function inboundAudio(page) {
  return page.evaluate(async () => {
    let packets = 0;
    let energy = 0;
    for (const pc of window.__orvikPcs ?? []) {
      if (pc.connectionState === 'closed') continue;
      const stats = await pc.getStats();
      stats.forEach((s) => {
        if (s.type !== 'inbound-rtp' || s.kind !== 'audio') return;
        packets += s.packetsReceived ?? 0;
        energy += s.totalAudioEnergy ?? 0;
      });
    }
    return { packets, energy };
  });
}

/** Asserts that sound reached the page during the next two seconds. */
async function hearsAudio(page, who) {
  const a = await inboundAudio(page);
  await new Promise((r) => setTimeout(r, 2000));
  const b = await inboundAudio(page);
  assert.ok(b.packets > a.packets + 20, `${who} receives audio packets (${a.packets} → ${b.packets})`);
  assert.ok(b.energy > a.energy, `${who} hears sound (energy ${a.energy} → ${b.energy})`);
}

const lineLabel = (page) => page.$eval('[data-testid="tab-calls"]', (el) => el.getAttribute('aria-label') || '');
const dismissDialog = (page) => page.evaluate(() => document.querySelector('#orvik-web-dialog-host button')?.click());

async function connectedCall() {
  await gotoDialpad(alice);
  await dial(alice, '1002');
  await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
  await bob.$eval(byLabel('Answer call'), (b) => b.click());
  await Promise.all([waitInCall(alice, TIMER), waitInCall(bob, TIMER)]);
  await Promise.all([waitAudioBothWays(alice, 'the caller'), waitAudioBothWays(bob, 'the callee')]);
}

before(async () => {
  ({ chromium, alice, bob } = await startRegisteredPair());
});

after(async () => {
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

describe('the SIP edge restarted during an answered call', () => {
  it('keeps the audio flowing both ways, re-registers, and ends on both sides with the connection-lost text', async () => {
    await connectedCall();
    await Promise.all([hearsAudio(alice, 'the caller'), hearsAudio(bob, 'the callee')]);

    await stopEdge();
    await startEdge();
    // Both lines lost their socket; the call goes on peer to peer while the lines come back.
    await Promise.all([waitRegistered(1001, 40000), waitRegistered(1002, 40000)]);
    await Promise.all([waitInCall(alice, TIMER), waitInCall(bob, TIMER)]);
    await Promise.all([hearsAudio(alice, 'the caller after the restart'), hearsAudio(bob, 'the callee after the restart')]);

    // No transport carries a BYE for this dialog any more: each side ends it itself and says why.
    await alice.click(byLabel('End call'));
    await waitCallScreenGone(alice);
    assert.match(await dialogText(alice), /Call failed/);
    assert.ok((await dialogText(alice)).includes(LOST));
    await waitCallScreenGone(bob, 60000);
    await waitFor(async () => (await dialogText(bob)).includes(LOST), { timeout: 5000, what: 'the connection-lost text on the callee' });
    await Promise.all([dismissDialog(alice), dismissDialog(bob)]);

    // A call placed on the re-registered lines works.
    await connectedCall();
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
    assert.equal(await dialogText(bob), '');
  });
});

describe('the SIP edge stopped and started with the lines idle', () => {
  it('shows the line down while the edge is away and registers again when it listens', async () => {
    await stopEdge();
    await waitFor(async () => /phone not connected$/.test(await lineLabel(alice)), { timeout: 20000, what: 'the caller line shown down' });
    await new Promise((r) => setTimeout(r, 6000));
    assert.match(await lineLabel(bob), /phone not connected$/);
    await startEdge();
    await Promise.all([waitRegistered(1001, 40000), waitRegistered(1002, 40000)]);
    await waitFor(async () => /phone connected$/.test(await lineLabel(alice)) && !/not connected$/.test(await lineLabel(alice)), {
      timeout: 10000,
      what: 'the caller line shown up again',
    });
    // and a call goes through the edge again
    await gotoDialpad(alice);
    await dial(alice, '1002');
    await bob.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
  });
});
