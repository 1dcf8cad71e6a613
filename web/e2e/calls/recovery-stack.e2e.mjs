// Calls and lines that survive the SIP edge going away, in Debian's Chromium against the local stack:
// Kamailio restarted under an answered call (audio measured on both sides before and after, the lines
// re-register, and a hang-up on either side reaches the other as a BYE through the lines' new sockets and
// ends the call there, with no connection-lost text on either), Kamailio stopped and started again while the
// lines are idle, UDP with the TURN server blocked for good under a call (the ICE-restart re-INVITE leaves
// on time with the candidates there are), and a 16 s media outage the call comes back from, between two
// users of the program restarting ICE at once and against baresip as the caller.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, afterEach, before, describe, it } from 'node:test';

import { startEdge, stopEdge } from '../lib/edge.mjs';
import { WEB_DIR } from '../lib/serve.mjs';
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
  waitHearing,
  waitInCall,
  waitRegistered,
  startRegisteredPair,
} from './support.mjs';

const TIMER = '^\\d\\d:\\d\\d$';
const DEVSTACK = join(WEB_DIR, '..', 'devstack');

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
    await waitFor(async () => / phone connected$/.test(await lineLabel(page).catch(() => '')), {
      timeout: 30000,
      what: 'the line up after the reload',
    });
  }
});

after(async () => {
  releaseAllFaults();
  await control('POST', 'sip/reset').catch(() => undefined);
  await chromium?.close();
});

// A case that failed halfway leaves no fault, call or dialog behind: the next case starts with both lines
// idle, and a failure names its own fault instead of the call a case before it left up.
afterEach(async () => {
  releaseAllFaults();
  for (const page of [alice, bob]) {
    await page.evaluate(() => {
      for (const label of ['End call', 'Decline incoming call']) document.querySelector(`[aria-label="${label}"]`)?.click();
    });
  }
  await Promise.all([waitCallScreenGone(alice, 30000), waitCallScreenGone(bob, 30000)]);
  await Promise.all([alice, bob].map(dismissDialog));
});

const ufrag = (sdp) => /a=ice-ufrag:(\S+)/.exec(sdp ?? '')?.[1] ?? null;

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
      assert.deepEqual(
        heard.map((f) => f.callId),
        [sent[0].callId],
        `the other side ended on that BYE (${side} hung up)`,
      );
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
        async () =>
          (await requestsSince(first.other, 'in', 'INVITE', first.disconnected.at)).some(
            (f) => ufrag(f.body) === ufrag(first.restart.body),
          ),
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

// A media path gone for 16 s: both ends see ICE 'disconnected' at the same moment and restart it, the
// watchdog gives up 15 s after that moment, so the restart must get through while the outage lasts.
const OUTAGE_MS = 16000;

/** What a page's ICE states and INVITE transactions of a call did after a moment, in ms from it: a failure shows it. */
async function timeline(page, callId, since) {
  const ice = await page.evaluate((t) => (window.__orvikIce ?? []).filter((e) => e.at >= t).map((e) => `${e.state}@${e.at - t}`), since);
  const invites = (await sipFrames(page))
    .filter((f) => f.callId === callId && f.at >= since && / INVITE$/.test(f.cseq ?? ''))
    .map((f) => `${f.dir} ${f.first.startsWith('INVITE ') ? `INVITE ${ufrag(f.body) ?? ''}` : f.first.split(' ')[1]}@${f.at - since}`);
  return `ICE [${ice.join(', ')}] INVITEs [${invites.join(', ')}]`;
}

/** Runs the steps after an outage; a failure among them also says what ICE and the re-INVITEs did. */
async function told(steps, story) {
  try {
    return await steps();
  } catch (e) {
    const said = e.message;
    e.message = `${said}\n  ${await story().catch((why) => `(no timeline: ${why.message})`)}`;
    // the reporter prints the stack, which holds the message as it was when the error was made
    if (typeof e.stack === 'string') e.stack = e.stack.replace(said, e.message);
    throw e;
  }
}

/** Restart re-INVITEs (a new ICE ufrag) of the call the page sent, and what they were answered. */
async function restartsOf(page, callId, known) {
  const frames = (await sipFrames(page)).filter((f) => f.callId === callId);
  const sent = frames.filter((f) => f.dir === 'out' && f.first.startsWith('INVITE ') && ufrag(f.body) && !known.has(ufrag(f.body)));
  return sent.map(
    (f) => frames.find((r) => r.dir === 'in' && r.cseq === f.cseq && /^SIP\/2\.0 [2-6]/.test(r.first))?.first.split(' ')[1] ?? null,
  );
}

describe('a 16 s media outage during an answered call', { skip: netFaultSkipReason() ?? false }, () => {
  it('between two users of the program, both restarting ICE at once: the call comes back, audio both ways, nothing shown', async () => {
    const since = Date.now();
    await connectedCall();
    const [invite] = await requestsSince(alice, 'out', 'INVITE', since);
    const known = new Set(
      [...(await sipFrames(alice)), ...(await sipFrames(bob))].filter((f) => f.callId === invite.callId).map((f) => ufrag(f.body)),
    );
    const blocked = blockUdpAndTurn();
    const cut = Date.now();
    try {
      await new Promise((r) => setTimeout(r, OUTAGE_MS));
    } finally {
      blocked.release();
    }
    const story = async () => `caller: ${await timeline(alice, invite.callId, cut)}; callee: ${await timeline(bob, invite.callId, cut)}`;
    await told(async () => {
      await Promise.all([waitHearing(alice, 'the caller after the outage', 0), waitHearing(bob, 'the callee after the outage', 0)]);
      await Promise.all([waitInCall(alice, TIMER), waitInCall(bob, TIMER)]);
      assert.equal(await dialogText(alice), '');
      assert.equal(await dialogText(bob), '');
      // a restart of one end went through (the other's, where they crossed, was refused with 491 and not needed again)
      const answered = [...(await restartsOf(alice, invite.callId, known)), ...(await restartsOf(bob, invite.callId, known))];
      assert.ok(answered.includes('200'), `a restart re-INVITE was accepted (answers: ${JSON.stringify(answered)})`);
      assert.ok(!answered.includes('488'), `no restart was refused as unacceptable (answers: ${JSON.stringify(answered)})`);
    }, story);
    await alice.$eval(byLabel('End call'), (b) => b.click());
    await Promise.all([waitCallScreenGone(alice), waitCallScreenGone(bob)]);
  });

  it('against baresip as the caller, which answers the restart leaving the DTLS role open: the call comes back', async () => {
    const { tsImport } = await import(join(DEVSTACK, 'node_modules', 'tsx', 'dist', 'esm', 'api', 'index.mjs'));
    const { Baresip } = await tsImport(join(DEVSTACK, 'test', 'baresip.ts'), import.meta.url);
    const peer = new Baresip({ user: '1100', password: 'sip-1100-dev', domain: 'korvanet.localhost' });
    try {
      await peer.start();
      await waitFor(() => peer.registered(), { what: 'baresip registered', timeout: 20000 });
      const since = Date.now();
      await peer.command('dial', 'sip:1001@korvanet.localhost');
      await alice.waitForSelector(byLabel('Answer call'), { visible: true, timeout: 20000 });
      await alice.$eval(byLabel('Answer call'), (b) => b.click());
      await waitInCall(alice, TIMER);
      await waitHearing(alice, 'alice from baresip', 0);
      const [invite] = await requestsSince(alice, 'in', 'INVITE', since);
      const blocked = blockUdpAndTurn();
      const cut = Date.now();
      try {
        await new Promise((r) => setTimeout(r, OUTAGE_MS));
      } finally {
        blocked.release();
      }
      await told(
        async () => {
          await waitHearing(alice, 'alice from baresip after the outage', 0);
          await waitInCall(alice, TIMER);
          assert.equal(await dialogText(alice), '');
          const answered = await restartsOf(alice, invite.callId, new Set([ufrag(invite.body)]));
          assert.ok(answered.includes('200'), `alice's restart re-INVITE was accepted (answers: ${JSON.stringify(answered)})`);
          // nothing ended the call meanwhile
          const byes = [...(await requestsSince(alice, 'in', 'BYE', since)), ...(await requestsSince(alice, 'out', 'BYE', since))];
          assert.deepEqual(
            byes.filter((f) => f.callId === invite.callId),
            [],
          );
        },
        async () => `alice: ${await timeline(alice, invite.callId, cut)}`,
      );
      await alice.$eval(byLabel('End call'), (b) => b.click());
      await waitCallScreenGone(alice);
    } finally {
      await peer.stop();
    }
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
