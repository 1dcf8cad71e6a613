#!/usr/bin/env bash
# A line that lives behind a hidden window: the real shell signed in and registered, its window
# hidden for BENCH_HIDDEN seconds (default 360: past the engine's five minutes before it throttles
# a hidden page's timers to about one wake-up a minute), then its SIP WebSocket made half-open
# (open, but nothing passes). Printed: the seconds until the line's status leaves "Registered"
# (the Calls tab stops saying "phone connected"), and how often a 1 s timer of the page ran in
# the last minute hidden, for
#   shell: the program as built;
#   peer:  the same program with the engine's own timer throttling for hidden pages
#          (QTWEBENGINE_CHROMIUM_FLAGS=--enable-features=IntensiveWakeUpThrottling),
# both hidden and cut at the same time in the same run.
#   bench/shell-hidden-line.sh
# Needs build/shell/orvik-phone and the local stack (started here when it is not running, and
# stopped again afterwards). Run it inside a network namespace of its own (/work/tools/isolated).
# It takes BENCH_HIDDEN plus about two minutes, so it is no part of scripts/test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${ORVIK_TEST_SESSION:-}" ]; then exec "$root/scripts/lib/test-session" "$0" "$@"; fi
hidden=${BENCH_HIDDEN:-360}
export ORVIK_SHELL_BIN=${ORVIK_SHELL_BIN:-$root/build/shell/orvik-phone}
[ -x "$ORVIK_SHELL_BIN" ] || { echo "build the shell first (scripts/lib/build)" >&2; exit 1; }
work=$(mktemp -d)
. "$root/bench/stack.sh"
trap bench_cleanup EXIT
bench_ensure_stack
export NODE_EXTRA_CA_CERTS="$ca"

cat >"$work/hidden.mjs" <<'EOF'
const [webDir, hiddenSeconds] = [process.argv[2], Number(process.argv[3])];
const { forgetKeychain, startShell } = await import(`${webDir}/e2e/lib/shell.mjs`);
const { signInWithEmail, waitForText, waitSignedIn } = await import(`${webDir}/e2e/session/support.mjs`);
const { callsTabLabel, installSipSocketSwitch, waitLineState } = await import(`${webDir}/e2e/telephony/support.mjs`);

const CONNECTED = /phone connected$/;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function registered(email, env) {
  const shell = await startShell({ env });
  // The session's keychain is shared: each line starts signed out.
  await forgetKeychain(shell.page);
  await shell.page.evaluateOnNewDocument(installSipSocketSwitch);
  await shell.page.reload();
  await waitForText(shell.page, 'Get started', 30000);
  await signInWithEmail(shell.page, email);
  await waitSignedIn(shell.page, 30000);
  await waitLineState(shell.page, CONNECTED, 30000);
  return shell;
}

const runs = [
  { name: 'shell', shell: await registered('alice@acme.test', {}) },
  { name: 'peer', shell: await registered('bob@acme.test', { QTWEBENGINE_CHROMIUM_FLAGS: '--enable-features=IntensiveWakeUpThrottling' }) },
];
try {
  for (const r of runs) {
    // A timer of the page's own, to see how often the engine wakes it while hidden.
    await r.shell.page.evaluate(() => {
      window.__benchTicks = [];
      setInterval(() => window.__benchTicks.push(performance.now()), 1000);
    });
    await r.shell.page.evaluate(() => window.__ORVIK__.invoke('plugin:window|close'));
    r.visibility = await r.shell.page.evaluate(() => document.visibilityState);
  }
  await sleep(hiddenSeconds * 1000);
  for (const r of runs) {
    r.ticks = await r.shell.page.evaluate(() => {
      const now = performance.now();
      return window.__benchTicks.filter((t) => t > now - 60000).length;
    });
    r.wasConnected = CONNECTED.test(await callsTabLabel(r.shell.page));
  }
  const t0 = Date.now();
  for (const r of runs) await r.shell.page.evaluate(() => window.__orvikSipSwitch.freeze());
  const limit = 240000;
  while (Date.now() - t0 < limit && runs.some((r) => r.left === undefined)) {
    for (const r of runs) {
      if (r.left === undefined && !CONNECTED.test(await callsTabLabel(r.shell.page))) r.left = (Date.now() - t0) / 1000;
    }
    await sleep(250);
  }
  for (const r of runs) {
    const left = r.left === undefined ? `not within ${limit / 1000}` : r.left.toFixed(1);
    console.log(`${r.name.padEnd(5)}  page ${r.visibility}, registered after ${hiddenSeconds} s hidden: ${r.wasConnected}; ` +
      `1 s timer runs in the last minute hidden: ${r.ticks}; half-open socket -> status leaves "Registered": ${left} s`);
  }
} finally {
  for (const r of runs) await r.shell.stop().catch(() => undefined);
}
EOF

echo "Line behind a hidden window: ${hidden} s hidden, then the SIP WebSocket half-open"
(cd "$root/web" && node "$work/hidden.mjs" "$root/web" "$hidden")
