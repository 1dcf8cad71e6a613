#!/usr/bin/env bash
# Cold start and idle memory of the desktop shell, side by side with Debian's
# linphone-desktop started and measured the same way in the same run.
#   bench/shell-startup.sh [runs]     (default 3 runs per program; needs build/shell/orvik-phone)
# Each run starts with a fresh per-user tree (empty profile, no saved state).
#   window: process start -> its top-level window is mapped (both programs)
#   paint:  process start -> the page's first contentful paint (the shell only;
#           read from the page over Qt's remote-debugging port)
#   memory: proportional set size (PSS) of the process and all its descendants,
#           10 s after the window appeared
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${ORVIK_TEST_SESSION:-}" ]; then exec "$root/scripts/lib/test-session" "$0" "$@"; fi
runs=${1:-3}
shell_bin="$root/build/shell/orvik-phone"
[ -x "$shell_bin" ] || { echo "build the shell first (scripts/lib/build)" >&2; exit 1; }
command -v linphone >/dev/null || { echo "linphone-desktop is not installed (scripts/lib/install-deps)" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# PSS in KiB of a process tree.
tree_pss() {
  local all=("$1") queue=("$1") p kids total=0 v
  while [ ${#queue[@]} -gt 0 ]; do
    p=${queue[0]}; queue=("${queue[@]:1}")
    kids=$(cat /proc/"$p"/task/*/children 2>/dev/null || true)
    for k in $kids; do all+=("$k"); queue+=("$k"); done
  done
  for p in "${all[@]}"; do
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

cat >"$work/paint.mjs" <<'JS'
import { createRequire } from 'node:module';
const require = createRequire(process.argv[2] + '/noop.js');
const puppeteer = require('puppeteer-core');
const [port, spawnedMs] = [process.argv[3], Number(process.argv[4])];
const end = Date.now() + 60000;
while (Date.now() < end) {
  try {
    const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    const page = (await browser.pages()).find((p) => p.url().startsWith('orvik://'));
    if (page) {
      const at = await page.evaluate(() => new Promise((resolve) => {
        const pick = () => {
          const fcp = performance.getEntriesByName('first-contentful-paint')[0];
          if (fcp) resolve(performance.timeOrigin + fcp.startTime);
          else setTimeout(pick, 20);
        };
        pick();
      }));
      console.log(Math.round(at - spawnedMs));
      browser.disconnect();
      process.exit(0);
    }
    browser.disconnect();
  } catch {}
  await new Promise((r) => setTimeout(r, 50));
}
process.exit(1);
JS

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR ? a[int((NR+1)/2)] : "-")}'; }

# run_one <name> <port-or-empty> <command...>: prints "window paint pss"
run_one() {
  local name=$1 port=$2; shift 2
  local home="$work/$name-$RANDOM"
  mkdir -p "$home"/{data,config,run}; chmod 700 "$home/run"
  local t0 pid window paint=- pss
  t0=$(date +%s%3N)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run \
    QTWEBENGINE_REMOTE_DEBUGGING=${port:+127.0.0.1:$port} "$@" >/dev/null 2>&1 &
  pid=$!; pids+=("$pid")
  timeout 60 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
  window=$(( $(date +%s%3N) - t0 ))
  if [ -n "$port" ]; then paint=$(node "$work/paint.mjs" "$root/web/node_modules" "$port" "$t0" || echo -); fi
  sleep 10
  pss=$(tree_pss "$pid")
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  echo "$window $paint $pss"
}

declare -A window paint pss
for prog in orvik linphone; do
  w=(); p=(); m=()
  for i in $(seq 1 "$runs"); do
    if [ "$prog" = orvik ]; then
      read -r a b c < <(run_one orvik $((9400 + i)) "$shell_bin")
    else
      read -r a b c < <(run_one linphone "" linphone)
    fi
    w+=("$a"); p+=("$b"); m+=("$c")
  done
  window[$prog]=$(median "${w[@]}")
  paint[$prog]=$([ "$prog" = orvik ] && median "${p[@]}" || echo -)
  pss[$prog]=$(( $(median "${m[@]}") / 1024 ))
done

printf '\nCold start and idle memory, median of %s runs (fresh profile each run)\n' "$runs"
printf '%-22s %14s %14s %18s\n' program "window (ms)" "paint (ms)" "idle PSS (MiB)"
printf '%-22s %14s %14s %18s\n' "Orvik Phone shell" "${window[orvik]}" "${paint[orvik]}" "${pss[orvik]}"
printf '%-22s %14s %14s %18s\n' "linphone-desktop" "${window[linphone]}" "${paint[linphone]}" "${pss[linphone]}"
