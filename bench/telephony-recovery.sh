#!/usr/bin/env bash
# How fast the line and a call recover when the SIP edge, the network or the service goes away, against
# the local stack, with Debian's baresip (TLS, extension 1100) registered beside the front end in the same
# run. Every fault runs three times (runs=N changes it):
#   1. Kamailio stopped 20 s and started again, lines idle: lag from "edge listens" to registered again.
#   2. The WSS port (and baresip's TLS port) frozen on the wire until the line leaves "connected", then
#      released: how long the line took to notice, to register again, whether the edge still holds the
#      binding 10 s later and a call rings then; what baresip did meanwhile.
#   3. Kamailio restarted during an answered call: audio energy both ways before and after, the lines'
#      re-registration lag, and a hang-up from each side: how long the far end stayed in the call and what
#      either side was told.
#   4. UDP and the TURN server blocked for good during a call: time from ICE 'disconnected' to the
#      ICE-restart re-INVITE.
#   5. The network links down and up again: the offline banner and the line, both ways.
#   6. The service restarted: time from its answering again to the realtime socket back.
#   bench/telephony-recovery.sh [runs]
# Needs the local stack (started here when it is not running, and stopped again afterwards) and web/dist.
# Run it as root inside a network namespace of its own (the faults of 2, 4 and 5 are made there with
# nftables and ip; they are left out elsewhere).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
work=$(mktemp -d)
. "$root/bench/stack.sh"
baresip_pid=
stamp_pid=
cleanup() {
  [ -n "$baresip_pid" ] && kill "$baresip_pid" 2>/dev/null || true
  [ -n "$stamp_pid" ] && kill "$stamp_pid" 2>/dev/null || true
  rm -rf "$work"
  bench_cleanup_stack
}
trap cleanup EXIT

bench_ensure_stack

# --- baresip over TLS, kept registered for the whole run; every line stamped with epoch ms ---
bench_baresip_profile "$work/baresip"
stdbuf -oL baresip -f "$work/baresip" >"$work/baresip.raw" 2>&1 </dev/null &
baresip_pid=$!
tail -n +1 -F "$work/baresip.raw" 2>/dev/null | while IFS= read -r line; do echo "$(( $(date +%s%N) / 1000000 )) $line"; done \
  >"$work/baresip.log" &
stamp_pid=$!

cat >"$work/front.mjs" <<'EOF'
const [webDir, runs] = [process.argv[2], Number(process.argv[3])];
const { launchPuppeteer } = await import(`${webDir}/e2e/lib/chromium.mjs`);
const { startEdge, stopEdge } = await import(`${webDir}/e2e/lib/edge.mjs`);
const nf = await import(`${webDir}/e2e/lib/netfault.mjs`);
const { startService, stopService } = await import(`${webDir}/e2e/lib/service.mjs`);
const c = await import(`${webDir}/e2e/calls/support.mjs`);
const t = await import(`${webDir}/e2e/telephony/support.mjs`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const label = (page) => page.$eval('[data-testid="tab-calls"]', (el) => el.getAttribute('aria-label') || '').catch(() => '');
const connected = async (page) => / phone connected$/.test(await label(page));
const banner = (page) => page.evaluate(() => !!document.querySelector('[data-testid="offline-banner"]'));
async function until(test, timeout, what) {
  const t0 = Date.now();
  while (Date.now() - t0 < timeout) {
    if (await test()) return Date.now();
    await sleep(25);
  }
  throw new Error(`timed out: ${what}`);
}
async function energy(page) {
  return page.evaluate(async () => {
    let e = 0;
    for (const pc of window.__orvikPcs ?? []) {
      if (pc.connectionState === 'closed') continue;
      (await pc.getStats()).forEach((s) => {
        if (s.type === 'inbound-rtp' && s.kind === 'audio') e += s.totalAudioEnergy ?? 0;
      });
    }
    return e;
  });
}
async function energyOver(page, ms = 2000) {
  const a = await energy(page);
  await sleep(ms);
  return Number(((await energy(page)) - a).toFixed(4));
}
async function signedIn(browser, email) {
  const page = await c.openSignedIn(await browser.createBrowserContext(), email);
  await page.evaluateOnNewDocument(t.recordSipFrames);
  await page.reload();
  await until(() => connected(page), 30000, `${email} registered`);
  return page;
}
const dialog = (page) => c.dialogText(page);
const dismiss = (page) => page.evaluate(() => document.querySelector('#orvik-web-dialog-host button')?.click());
async function connectedCall(alice, bob) {
  await c.gotoDialpad(alice);
  await c.dial(alice, '1002');
  await bob.waitForSelector(c.byLabel('Answer call'), { visible: true, timeout: 20000 });
  await bob.$eval(c.byLabel('Answer call'), (b) => b.click());
  await Promise.all([c.waitAudioBothWays(alice, 'caller'), c.waitAudioBothWays(bob, 'callee')]);
}

const faultsHere = nf.netFaultSkipReason();
const out = { runs, faultsHere };
const chromium = await launchPuppeteer();
try {
  const alice = await signedIn(chromium.browser, 'alice@acme.test');
  const bob = await signedIn(chromium.browser, 'bob@acme.test');
  const instance = await t.instanceIdOf(alice);

  // 1. the edge away for 20 s with the lines idle
  await stopEdge();
  await sleep(20000);
  const listened = await startEdge();
  const back = await Promise.all([alice, bob].map((p) => until(() => connected(p), 90000, 'registered after the edge returned')));
  out.idle = { listenedAt: listened, lagMs: back.map((b) => b - listened) };

  // 2. the WSS port (and baresip's TLS port) frozen until the line leaves "connected", then released
  out.halfOpen = [];
  if (!faultsHere) {
    for (let i = 0; i < runs; i++) {
      await until(() => connected(alice), 60000, 'the caller registered');
      await t.waitBinding(1001, true, 10000, instance);
      const frozen = [nf.freezeTcpPort(8444), nf.freezeTcpPort(5061)];
      const at = { frozen: Date.now() };
      try {
        at.down = await until(async () => !(await connected(alice)), 120000, 'the line to leave connected');
      } finally {
        frozen.forEach((f) => f.release());
        at.released = Date.now();
      }
      at.up = await until(() => connected(alice), 90000, 'the line back');
      await sleep(10000);
      const bound = !!(await t.bindingOf(1001, instance));
      const baresipBound = !!(await t.bindingOf(1100));
      const ring = bound ? await t.ringsOnPage(alice, 1001) : { rang: false, code: null };
      out.halfOpen.push({ ...at, bound, baresipBound, rang: ring.rang, code: ring.code });
    }
  }

  // 3. the edge restarted during an answered call, then a hang-up from each side in turn
  out.call = [];
  for (let i = 0; i < runs; i++) {
    for (const side of ['caller', 'callee']) {
      await until(() => connected(alice) && connected(bob), 60000, 'both lines up');
      await connectedCall(alice, bob);
      const before = await Promise.all([energyOver(alice), energyOver(bob)]);
      await stopEdge();
      const relistened = await startEdge();
      const rereg = await Promise.all([alice, bob].map((p) => until(() => connected(p), 90000, 're-registered under the call')));
      await Promise.all([c.waitRegistered(1001, 30000), c.waitRegistered(1002, 30000)]);
      const after = await Promise.all([energyOver(alice), energyOver(bob)]);
      const [ender, other] = side === 'caller' ? [alice, bob] : [bob, alice];
      const hungUp = Date.now();
      await ender.click(c.byLabel('End call'));
      await c.waitCallScreenGone(ender);
      await c.waitCallScreenGone(other, 90000);
      const ended = Date.now();
      out.call.push({
        side,
        energyBefore: before,
        energyAfter: after,
        reRegisterLagMs: rereg.map((r) => r - relistened),
        otherEndedAfterMs: ended - hungUp,
        enderText: await dialog(ender),
        otherText: await dialog(other),
      });
      await Promise.all([alice, bob].map(dismiss));
    }
  }

  // 4. UDP and TURN blocked for good during a call: 'disconnected' to the ICE-restart re-INVITE
  out.iceRestart = [];
  if (!faultsHere) {
    for (let i = 0; i < runs; i++) {
      await until(() => connected(alice) && connected(bob), 60000, 'both lines up');
      await connectedCall(alice, bob);
      const cut = Date.now();
      const blocked = nf.blockUdpAndTurn();
      let row = null;
      try {
        row = await until(async () => {
          for (const page of [alice, bob]) {
            const dis = await page.evaluate((t0) => (window.__orvikIce ?? []).find((e) => e.at >= t0 && e.state === 'disconnected') ?? null, cut);
            if (!dis) continue;
            const frames = await t.sipFrames(page);
            const re = frames.find((f) => f.dir === 'out' && f.at >= dis.at && f.first.startsWith('INVITE ') && /a=ice-ufrag/.test(f.body));
            if (re) return (row = { afterCutMs: dis.at - cut, reinviteAfterDisconnectedMs: re.at - dis.at });
          }
          return false;
        }, 60000, 'the restart re-INVITE').then(() => row);
      } finally {
        blocked.release();
      }
      out.iceRestart.push(row);
      await alice.$eval(c.byLabel('End call'), (b) => b.click()).catch(() => undefined);
      await Promise.all([c.waitCallScreenGone(alice, 30000), c.waitCallScreenGone(bob, 30000)]);
      await Promise.all([alice, bob].map(dismiss));
    }
  }

  // 5. the network links down and up again: banner and line
  out.offline = [];
  if (!faultsHere) {
    for (let i = 0; i < runs; i++) {
      await until(() => connected(alice), 60000, 'the caller registered');
      const down = nf.takeNetworkDown();
      const off = Date.now();
      let row;
      try {
        const shown = await until(() => banner(alice), 30000, 'the banner');
        const lineDown = await until(async () => !(await connected(alice)), 30000, 'the line down');
        const unbound = await until(async () => !(await t.bindingOf(1001, instance)), 30000, 'the binding gone');
        row = { bannerMs: shown - off, lineDownMs: lineDown - off, bindingGoneMs: unbound - off };
      } finally {
        down.restore();
      }
      const on = Date.now();
      const hidden = await until(async () => !(await banner(alice)), 120000, 'the banner gone');
      const up = await until(() => connected(alice), 60000, 'the line up');
      const bound = await until(async () => !!(await t.bindingOf(1001, instance)), 30000, 'the binding back');
      out.offline.push({ ...row, bannerGoneMs: hidden - on, lineUpMs: up - on, bindingBackMs: bound - on });
    }
  }

  // 6. the service restarted: the realtime socket of the page back
  out.service = [];
  const socketOf = async (userId) => ((await c.control('GET', 'socket/clients').catch(() => null))?.body?.clients ?? []).find((s) => s.userId === userId);
  for (let i = 0; i < runs; i++) {
    await until(async () => !!(await socketOf('usr_alice')), 30000, "alice's socket");
    const was = (await socketOf('usr_alice')).id;
    await stopService();
    const answered = await startService();
    const again = await until(async () => ((await socketOf('usr_alice'))?.id ?? was) !== was, 90000, "alice's socket back");
    const signedOut = await alice.evaluate(() => document.body.innerText.includes('Get started'));
    out.service.push({ socketBackAfterAnswerMs: again - answered, signedOut });
  }
} finally {
  nf.releaseAllFaults();
  await chromium.close();
}
console.log(JSON.stringify(out));
EOF
front=$(cd "$root/web" && node "$work/front.mjs" "$root/web" "$runs" | tail -1)
sleep 1

node - "$front" "$work/baresip.log" <<'EOF'
const fs = require('node:fs');
const front = JSON.parse(process.argv[2]);
const log = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter(Boolean).map((l) => {
  const i = l.indexOf(' ');
  return { at: Number(l.slice(0, i)), text: l.slice(i + 1) };
});
const firstOkAfter = (t) => log.find((l) => l.at >= t && /200 OK/.test(l.text));
const list = (xs) => xs.join(', ');
const median = (xs) => {
  const s = xs.filter((x) => typeof x === 'number').sort((a, b) => a - b);
  return s.length ? s[Math.floor((s.length - 1) / 2)] : 'n/a';
};
console.log(`SIP edge, network and service recovery, local Kamailio edge (${front.runs} runs of each fault)`);
if (front.faultsHere) console.log(`   (faults 2, 4 and 5 left out: ${front.faultsHere})`);
const bs = firstOkAfter(front.idle.listenedAt);
console.log(`1. edge stopped 20 s, lines idle: registered again ${list(front.idle.lagMs)} ms after the edge listened (two lines)`);
console.log(`   baresip (TLS): ${bs ? `registered again ${bs.at - front.idle.listenedAt} ms after` : 'no re-registration seen in the run'}`);
if (front.halfOpen.length) {
  console.log('2. WSS and TLS ports frozen until the line left "connected", then released:');
  for (const r of front.halfOpen) {
    const b = firstOkAfter(r.released);
    console.log(
      `   left connected after ${r.down - r.frozen} ms; registered ${r.up - r.released} ms after the release; 10 s later the edge ${r.bound ? 'held' : 'had lost'} the binding, a call ${r.rang ? 'rang' : `did not ring (${r.code})`}` +
        ` | baresip: ${b ? `REGISTER answered ${b.at - r.released} ms after the release` : 'no REGISTER answered after the release'}, binding ${r.baresipBound ? 'held' : 'lost'} 10 s later`,
    );
  }
  console.log(`   median: noticed ${median(front.halfOpen.map((r) => r.down - r.frozen))} ms, back ${median(front.halfOpen.map((r) => r.up - r.released))} ms after the release`);
}
console.log('3. edge restarted during an answered call, then a hang-up:');
for (const r of front.call) {
  console.log(
    `   ${r.side} hung up: energy over 2 s caller/callee before ${r.energyBefore.join('/')}, after ${r.energyAfter.join('/')}; lines re-registered ${list(r.reRegisterLagMs)} ms after the edge listened;` +
      ` the other side ended ${r.otherEndedAfterMs} ms after the press; texts: ${JSON.stringify(r.enderText)} / ${JSON.stringify(r.otherText)}`,
  );
}
console.log(`   median: the other side ended ${median(front.call.map((r) => r.otherEndedAfterMs))} ms after the hang-up`);
if (front.iceRestart.length) {
  console.log(`4. UDP and TURN blocked during a call: ICE-restart re-INVITE ${list(front.iceRestart.map((r) => r.reinviteAfterDisconnectedMs))} ms after 'disconnected' (ICE went 'disconnected' ${list(front.iceRestart.map((r) => r.afterCutMs))} ms after the block)`);
}
if (front.offline.length) {
  console.log('5. network links down, then up:');
  for (const r of front.offline) {
    console.log(`   down: banner ${r.bannerMs} ms, line down ${r.lineDownMs} ms, edge binding gone ${r.bindingGoneMs} ms; up: banner gone ${r.bannerGoneMs} ms, line registered ${r.lineUpMs} ms, binding back ${r.bindingBackMs} ms`);
  }
}
console.log('6. service restarted:');
for (const r of front.service) {
  console.log(`   realtime socket back ${r.socketBackAfterAnswerMs} ms after the new instance answered; ${r.signedOut ? 'SIGNED OUT' : 'still signed in'}`);
}
EOF
