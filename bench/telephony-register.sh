#!/usr/bin/env bash
# Time from sign-in to a registered SIP line against the local Kamailio edge: the front end in Debian's
# Chromium and in the desktop shell, side by side with Debian's baresip registering over TLS in the same run.
#   bench/telephony-register.sh [runs]        (default 5 runs per client)
# Needs the local stack (started here when it is not running, and stopped again afterwards) and web/dist.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The shell column needs a display and a keychain: run inside the test session like the other benchmarks.
if [ -z "${ORVIK_TEST_SESSION:-}" ]; then exec "$root/scripts/lib/test-session" "$0" "$@"; fi
runs=${1:-5}
work=$(mktemp -d)
. "$root/bench/stack.sh"
trap bench_cleanup EXIT

bench_ensure_stack

# --- baresip over TLS (extension 1100, a desktop peer of the fixture) ---
bench_baresip_profile "$work/baresip"
baresip_ms=()
for _ in $(seq 1 "$runs"); do
  t0=$(date +%s%N)
  out=$(timeout 15 stdbuf -oL baresip -f "$work/baresip" -t 3 2>&1 | while IFS= read -r line; do
    if [[ "$line" == *"200 OK"* ]]; then echo "$(( ($(date +%s%N) - t0) / 1000000 ))"; break; fi
  done || true)
  [ -n "$out" ] && baresip_ms+=("$out")
  sleep 0.5
done

# --- the front end in Chromium and in the shell ---
cat >"$work/front.mjs" <<'EOF'
const [webDir, runs] = [process.argv[2], Number(process.argv[3])];
const { launchPuppeteer } = await import(`${webDir}/e2e/lib/chromium.mjs`);
const { shellSkipReason, startShell } = await import(`${webDir}/e2e/lib/shell.mjs`);
const s = await import(`${webDir}/e2e/session/support.mjs`);

async function measure(page) {
  await s.waitForText(page, 'Get started', 30000);
  await s.clickText(page, 'Sign in with email ›');
  await s.typeInto(page, 'you@yourcompany.com', 'alice@acme.test');
  await s.typeInto(page, 'Your portal password', s.PASSWORD);
  const t0 = Date.now();
  await s.clickText(page, 'Sign In');
  await page.waitForFunction(
    () => /phone connected$/.test(document.querySelector('[data-testid="tab-calls"]')?.getAttribute('aria-label') || ''),
    { timeout: 30000, polling: 20 },
  );
  return Date.now() - t0;
}

const out = { chromium: [], shell: [], shellSkipped: null };
const chromium = await launchPuppeteer();
try {
  for (let i = 0; i < runs; i++) {
    const ctx = await chromium.browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.goto('https://app.korvanet.localhost:8443/');
    out.chromium.push(await measure(page));
    await ctx.close();
  }
} finally {
  await chromium.close();
}
out.shellSkipped = shellSkipReason();
if (!out.shellSkipped) {
  for (let i = 0; i < runs; i++) {
    const shell = await startShell();
    try {
      out.shell.push(await measure(shell.page));
    } finally {
      await shell.stop();
    }
  }
}
console.log(JSON.stringify(out));
EOF
front=$(cd "$root/web" && node "$work/front.mjs" "$root/web" "$runs" | tail -1)

node - "$front" "${baresip_ms[*]:-}" <<'EOF'
const front = JSON.parse(process.argv[2]);
const bs = (process.argv[3] || '').split(' ').filter(Boolean).map(Number);
const stat = (a) => {
  if (!a.length) return 'n/a';
  const s = [...a].sort((x, y) => x - y);
  return `median ${s[Math.floor(s.length / 2)]} ms  (min ${s[0]}, max ${s[s.length - 1]}, n=${s.length})`;
};
console.log('sign-in → registered line, local Kamailio edge');
console.log(`  front end in Chromium (WSS)  ${stat(front.chromium)}`);
console.log(`  front end in the shell (WSS) ${front.shellSkipped ? `skipped: ${front.shellSkipped}` : stat(front.shell)}`);
console.log(`  baresip (TLS, REGISTER only) ${stat(bs)}`);
console.log('  (the front end also signs in over REST and fetches SIP and TURN credentials before it registers)');
EOF
