#!/usr/bin/env bash
# How fast the line and a call recover when the SIP edge or the network goes away, against the local
# stack, with Debian's baresip (TLS, extension 1100) registered beside the front end in the same run:
#   1. Kamailio stopped 20 s and started again, lines idle: lag from "edge listens" to registered again;
#      the network going offline and online in the web view: time from "online" to registered.
#   2. Kamailio restarted during an answered call: audio energy both ways before and after, the lines'
#      re-registration lag, and how the hang-up ends the call on both sides.
#   3. The SIP WebSocket frozen (half-open): time until the line stops showing "connected".
#   bench/telephony-recovery.sh
# Needs the local stack (started here when it is not running, and stopped again afterwards) and web/dist.
# Run it inside a network namespace of its own (/work/tools/inns) like the stack.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
const webDir = process.argv[2];
const { launchPuppeteer } = await import(`${webDir}/e2e/lib/chromium.mjs`);
const { startEdge, stopEdge } = await import(`${webDir}/e2e/lib/edge.mjs`);
const c = await import(`${webDir}/e2e/calls/support.mjs`);
const t = await import(`${webDir}/e2e/telephony/support.mjs`);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const label = (page) => page.$eval('[data-testid="tab-calls"]', (el) => el.getAttribute('aria-label') || '');
const connected = async (page) => / phone connected$/.test(await label(page));
async function until(test, timeout, what) {
  const t0 = Date.now();
  while (Date.now() - t0 < timeout) {
    if (await test()) return Date.now();
    await sleep(50);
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
  await page.evaluateOnNewDocument(t.installSipSocketSwitch);
  await page.reload();
  await until(() => connected(page), 30000, `${email} registered`);
  return page;
}

const out = {};
const chromium = await launchPuppeteer();
try {
  const alice = await signedIn(chromium.browser, 'alice@acme.test');
  const bob = await signedIn(chromium.browser, 'bob@acme.test');

  // 1. the edge away for 20 s with the lines idle
  await stopEdge();
  await sleep(20000);
  const listened = await startEdge();
  const back = await Promise.all([alice, bob].map((p) => until(() => connected(p), 90000, 'registered after the edge returned')));
  out.idle = { listenedAt: listened, lagMs: back.map((b) => b - listened) };

  // ... and the network going offline and online in the web view
  const cdp = await alice.createCDPSession();
  const net = (offline) =>
    cdp.send('Network.emulateNetworkConditions', { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await net(true);
  await alice.evaluate(() => window.__orvikSipSwitch.cut());
  await until(async () => !(await connected(alice)), 20000, 'the line down while offline');
  await sleep(5000);
  await alice.evaluate(() => window.__orvikSipSwitch.restore());
  const online = Date.now();
  await net(false);
  out.online = { lagMs: (await until(() => connected(alice), 60000, 'registered after online')) - online };

  // 2. the edge restarted during an answered call
  await c.gotoDialpad(alice);
  await c.dial(alice, '1002');
  await bob.waitForSelector(c.byLabel('Answer call'), { visible: true, timeout: 20000 });
  await bob.$eval(c.byLabel('Answer call'), (b) => b.click());
  await Promise.all([c.waitAudioBothWays(alice, 'caller'), c.waitAudioBothWays(bob, 'callee')]);
  const before = await Promise.all([energyOver(alice), energyOver(bob)]);
  await stopEdge();
  const relistened = await startEdge();
  const rereg = await Promise.all([alice, bob].map((p) => until(() => connected(p), 90000, 're-registered under the call')));
  const afterRestart = await Promise.all([energyOver(alice), energyOver(bob)]);
  await alice.click(c.byLabel('End call'));
  const hungUp = Date.now();
  await c.waitCallScreenGone(alice);
  await c.waitCallScreenGone(bob, 90000);
  const bobEnded = Date.now();
  out.call = {
    energyBefore: { caller: before[0], callee: before[1] },
    energyAfter: { caller: afterRestart[0], callee: afterRestart[1] },
    reRegisterLagMs: rereg.map((r) => r - relistened),
    calleeEndedAfterHangupMs: bobEnded - hungUp,
    callerText: await c.dialogText(alice),
    calleeText: await c.dialogText(bob),
  };
  await Promise.all([alice, bob].map((p) => p.evaluate(() => document.querySelector('#orvik-web-dialog-host button')?.click())));

  // 3. a half-open socket
  await until(() => connected(alice), 30000, 'the caller registered');
  await alice.evaluate(() => window.__orvikSipSwitch.freeze());
  const frozen = Date.now();
  out.halfOpen = { leftConnectedMs: (await until(async () => !(await connected(alice)), 120000, 'the line to leave connected')) - frozen };
} finally {
  await chromium.close();
}
console.log(JSON.stringify(out));
EOF
front=$(cd "$root/web" && node "$work/front.mjs" "$root/web" | tail -1)
sleep 1

node - "$front" "$work/baresip.log" <<'EOF'
const fs = require('node:fs');
const front = JSON.parse(process.argv[2]);
const log = fs.readFileSync(process.argv[3], 'utf8').split('\n').filter(Boolean).map((l) => {
  const i = l.indexOf(' ');
  return { at: Number(l.slice(0, i)), text: l.slice(i + 1) };
});
const firstOkAfter = (t) => log.find((l) => l.at >= t && /200 OK/.test(l.text));
const bs = firstOkAfter(front.idle.listenedAt);
console.log('SIP edge and network recovery, local Kamailio edge');
console.log(`1. edge stopped 20 s, lines idle: registered again ${front.idle.lagMs.join(' ms, ')} ms after the edge listened (two lines)`);
console.log(`   baresip (TLS): ${bs ? `registered again ${bs.at - front.idle.listenedAt} ms after` : 'no re-registration seen in the run'}`);
if (!bs) for (const l of log.slice(-6)) console.log(`     baresip ${l.at - front.idle.listenedAt} ms: ${l.text}`);
console.log(`   network offline 5 s, then online: registered ${front.online.lagMs} ms after "online"`);
console.log(`2. edge restarted during an answered call: audio energy over 2 s caller/callee before ${front.call.energyBefore.caller}/${front.call.energyBefore.callee}, after ${front.call.energyAfter.caller}/${front.call.energyAfter.callee}`);
console.log(`   lines re-registered ${front.call.reRegisterLagMs.join(' ms, ')} ms after the edge listened; the callee's call ended ${front.call.calleeEndedAfterHangupMs} ms after the caller hung up`);
console.log(`   caller saw: ${JSON.stringify(front.call.callerText)}; callee saw: ${JSON.stringify(front.call.calleeText)}`);
console.log(`3. socket frozen (half-open): the line stopped showing connected after ${front.halfOpen.leftConnectedMs} ms`);
EOF
