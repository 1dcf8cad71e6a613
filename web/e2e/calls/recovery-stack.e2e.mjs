// Calls and lines that survive the SIP edge going away, in Debian's Chromium against the local stack:
// Kamailio restarted under an answered call (audio measured on both sides before and after, the lines
// re-register, and a hang-up on either side reaches the other as a BYE through the lines' new sockets and
// ends the call there, with no connection-lost text on either), Kamailio stopped and started again while the
// lines are idle, and UDP with the TURN server blocked for good under a call (the ICE-restart re-INVITE
// leaves on time with the candidates there are).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startEdge, stopEdge } from '../lib/edge.mjs';
import { blockUdpAndTurn, netFaultSkipReason, releaseAllFaults } from '../lib/netfault.mjs';
import { recordSipFrames, sipFrames } from '../telephony/support.mjs';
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
  // the pages keep what their lines send and receive from the start
  for (const page of [alice, bob]) {
    await page.evaluateOnNewDocument(recordSipFrames);
    await page.reload();
  }
  for (const page of [alice, bob]) {
    await waitFor(async () => / phone connected$/.test(await lineLabel(page).catch(() => '')), { timeout: 30000, what: 'the line up after the reload' });
  }
});

after(async () => {
  releaseAllFaults();
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

/** The SIP requests of a method the page sent or received since a time, with their call ids. */
async function requestsSince(page, dir, method, since) {
  return (await sipFrames(page)).filter((f) => f.dir === dir && f.at >= since && f.first.startsWith(`${method} `));
}

describe('the SIP edge restarted during an answered call', () => {
  it('keeps the audio flowing both ways, re-registers, and a hang-up on either side ends the call on the other by its BYE', async () => {
    for (const side of ['caller', 'callee']) {
      await connectedCall();
      await Promise.all([hearsAudio(alice, 'the caller'), hearsAudio(bob, 'the callee')]);

      await stopEdge();
      await startEdge();
      // Both lines lost their socket; the call goes on peer to peer while the lines come back.
      await Promise.all([waitRegistered(1001, 40000), waitRegistered(1002, 40000)]);
      await Promise.all([waitInCall(alice, TIMER), waitInCall(bob, TIMER)]);
      await Promise.all([hearsAudio(alice, 'the caller after the restart'), hearsAudio(bob, 'the callee after the restart')]);

      // The lines' new sockets carry the dialog again: the hang-up reaches the far end as a BYE.
      const [ender, other] = side === 'caller' ? [alice, bob] : [bob, alice];
      const pressed = Date.now();
      await ender.click(byLabel('End call'));
      await waitCallScreenGone(ender);
      await waitCallScreenGone(other, 20000);
      const sent = await requestsSince(ender, 'out', 'BYE', pressed);
      const heard = await requestsSince(other, 'in', 'BYE', pressed);
      assert.equal(sent.length, 1, `the ${side} sent one BYE`);
      assert.deepEqual(heard.map((f) => f.callId), [sent[0].callId], `the other side ended on that BYE (${side} hung up)`);
      // the user ended the call; the other side was ended by it: neither is told of a lost connection
      assert.equal(await dialogText(ender), '', `no text where the ${side} hung up`);
      assert.equal(await dialogText(other), '', 'none on the other side');
    }

    // A call placed on the re-registered lines works.
    await connectedCall();
    await alice.click(byLabel('End call'));
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
    assert.equal(await dialogText(bob), '');
  });
});

describe('UDP and the TURN server blocked for good during an answered call', { skip: netFaultSkipReason() ?? false }, () => {
  it("sends the ICE-restart re-INVITE within 3 s of ICE turning 'disconnected', and the far end gets it", async () => {
    const since = Date.now();
    await connectedCall();
    const [invite] = await requestsSince(alice, 'out', 'INVITE', since);
    const ufrag = (sdp) => /a=ice-ufrag:(\S+)/.exec(sdp ?? '')?.[1] ?? null;
    const blocked = blockUdpAndTurn();
    const cut = Date.now();
    const known = new Set(
      [...(await sipFrames(alice)), ...(await sipFrames(bob))].filter((f) => f.callId === invite.callId).map((f) => ufrag(f.body)),
    );
    const sides = [
      { page: alice, other: bob, name: 'the caller' },
      { page: bob, other: alice, name: 'the callee' },
    ];
    try {
      // whichever side's restart timer fires first sends the re-INVITE; the other answers it
      const first = await waitFor(
        async () => {
          let best = null;
          for (const side of sides) {
            const disconnected = await side.page.evaluate(
              (t) => (window.__orvikIce ?? []).find((e) => e.at >= t && e.state === 'disconnected') ?? null,
              cut,
            );
            if (!disconnected) continue;
            const restart = (await requestsSince(side.page, 'out', 'INVITE', disconnected.at)).find(
              (f) => f.callId === invite.callId && ufrag(f.body) && !known.has(ufrag(f.body)),
            );
            if (restart && (!best || restart.at < best.restart.at)) best = { ...side, disconnected, restart };
          }
          return best;
        },
        { timeout: 60000, what: "an ICE-restart re-INVITE after ICE turned 'disconnected'" },
      );
      assert.ok(
        first.restart.at - first.disconnected.at <= 3000,
        `${first.name}'s re-INVITE left ${first.restart.at - first.disconnected.at} ms after 'disconnected' (the restart delay is 2,000 ms)`,
      );
      await waitFor(
        async () => (await requestsSince(first.other, 'in', 'INVITE', first.disconnected.at)).some((f) => ufrag(f.body) === ufrag(first.restart.body)),
        { timeout: 10000, what: 'the re-INVITE at the far end' },
      );
    } finally {
      blocked.release();
    }
    // the restart may not find a path with UDP gone (the watchdog then ends the call itself)
    await alice.$eval(byLabel('End call'), (b) => b.click()).catch(() => undefined);
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob, 30000)]);
    await Promise.all([alice, bob].map(dismissDialog));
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
