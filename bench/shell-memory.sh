#!/usr/bin/env bash
# Memory of the desktop shell through a working session, beside its idle figure in the same run:
# idle on the first screen, signed in with a registered line, during and after a call with audio both
# ways to the front end in Debian's Chromium (fake audio), and optionally across a long idle stretch.
#   bench/shell-memory.sh [runs]   (default 1; needs build/shell/orvik-phone)
#   BENCH_CALL=<s> call length (default 300)   BENCH_IDLE_GROWTH=<s> idle stretch, read every minute (default 0)
# PSS of the shell and all its descendants (bench/memory.sh), read 10 s after each step while no other
# Qt WebEngine runs on the machine (the peer's Chromium runs only during the call: it maps none of the
# engine's own libraries). Needs the local stack (started here when not running) and web/dist.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${ORVIK_TEST_SESSION:-}" ]; then exec "$root/scripts/lib/test-session" "$0" "$@"; fi
runs=${1:-1}
work=$(mktemp -d)
. "$root/bench/stack.sh"
trap bench_cleanup EXIT
bench_shell_ready

cat >"$work/session.mjs" <<'JS'
// One run: prints one JSON line {step: pssKiB, ...} with the growth samples in "growth".
import { execFileSync } from 'node:child_process';
const [webDir, memorySh, callS, growthS] = process.argv.slice(2);
const { launchPuppeteer } = await import(`${webDir}/e2e/lib/chromium.mjs`);
const { startShell, sleep } = await import(`${webDir}/e2e/lib/shell.mjs`);
const s = await import(`${webDir}/e2e/session/support.mjs`);
const c = await import(`${webDir}/e2e/calls/support.mjs`);

const pss = (pid) => {
  const line = execFileSync('bash', ['-c', `. "${memorySh}"; bench_quiet_tree_pss ${pid}`], { encoding: 'utf8' });
  return Object.fromEntries(line.trim().split(' ').map((kv) => kv.split('=')).map(([k, v]) => [k, Number(v)]));
};
const out = {};
let chromium;
const shell = await startShell();
try {
  const page = shell.page;
  await s.waitForText(page, 'Get started', 30000);
  await sleep(10000);
  out.idle = pss(shell.child.pid);

  await c.signInShell(shell, 'bob@acme.test');
  await c.waitRegistered(1002);
  await sleep(10000);
  out.signedIn = pss(shell.child.pid);

  chromium = await launchPuppeteer();
  const alice = await c.openSignedIn(await chromium.browser.createBrowserContext(), 'alice@acme.test');
  await c.waitRegistered(1001);
  await c.gotoDialpad(page);
  await c.dial(page, '1001');
  await c.press(alice, 'Answer call');
  await c.waitInCall(page, '^\\d\\d:\\d\\d$', 30000).catch(async (e) => {
    throw new Error(`${e.message}; the shell shows: ${(await page.evaluate(() => document.body.innerText)).slice(0, 300)}`);
  });
  await c.waitAudioBothWays(page, 'the shell');
  await sleep(Number(callS) * 1000);
  out.inCall = pss(shell.child.pid);
  const audio = await c.audioPackets(page);
  if (!(audio.received > 0 && audio.sent > 0)) throw new Error(`no audio at the end of the call: ${JSON.stringify(audio)}`);
  await c.press(page, 'End call');
  await c.waitCallScreenGone(page);
  await chromium.close();
  chromium = null;
  await sleep(10000);
  out.afterCall = pss(shell.child.pid);

  out.growth = [];
  for (let t = 60; t <= Number(growthS); t += 60) {
    await sleep(60000);
    out.growth.push(pss(shell.child.pid).total);
  }
} finally {
  await chromium?.close();
  await shell.stop();
}
console.log(JSON.stringify(out));
JS

for i in $(seq 1 "$runs"); do
  (cd "$root/web" && node "$work/session.mjs" "$root/web" "$root/bench/memory.sh" "${BENCH_CALL:-300}" \
    "${BENCH_IDLE_GROWTH:-0}") | tail -1 >>"$work/runs.jsonl"
done

node - "$work/runs.jsonl" "${BENCH_CALL:-300}" <<'JS'
const fs = require('node:fs');
const runs = fs.readFileSync(process.argv[2], 'utf8').trim().split('\n').map((l) => JSON.parse(l));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];
const mib = (kib) => Math.round(kib / 1024);
const step = (k, what) => median(runs.map((r) => r[k][what] ?? 0));
const idle = step('idle', 'total');
console.log(`\nMemory through a session in the shell, median of ${runs.length} run(s), PSS of all processes (MiB)`);
console.log(`${'step'.padEnd(48)} ${'PSS'.padStart(8)} ${'x idle'.padStart(8)}   per kind of process`);
const steps = [
  ['idle', 'first screen, 10 s after it showed'],
  ['signedIn', 'signed in, line registered, 10 s later'],
  ['inCall', `in a call with audio both ways, after ${process.argv[3]} s`],
  ['afterCall', 'the call ended, 10 s later'],
];
for (const [k, label] of steps) {
  const kinds = Object.keys(runs[0][k]).filter((x) => !x.includes('#') && x !== 'total' && !x.startsWith('foreign'));
  const each = kinds.map((x) => `${x} ${mib(step(k, x))}`).join(', ');
  console.log(`${label.padEnd(48)} ${String(mib(step(k, 'total'))).padStart(8)} ${(step(k, 'total') / idle).toFixed(2).padStart(8)}   ${each}`);
}
const growth = runs[0].growth;
if (growth.length) {
  const first = runs[0].afterCall.total;
  console.log(`\nsigned in and idle after the call, every minute (run 1): ${growth.map(mib).join(' ')} MiB`);
  console.log(`  ${growth.length} min: ${mib(growth.at(-1))} MiB, ${(growth.at(-1) / first).toFixed(2)} x the figure after the call`);
}
const foreign = Math.max(...runs.flatMap((r) => ['idle', 'signedIn', 'inCall', 'afterCall'].map((k) => r[k]['foreign-qtwebengine'])));
const chromium = Math.max(...runs.flatMap((r) => ['idle', 'signedIn', 'inCall', 'afterCall'].map((k) => r[k]['foreign-chromium'])));
console.log(`\nother web engines on the machine while the memory was read (most at any reading): ${foreign} QtWebEngineProcess, ${chromium} chromium`);
JS
