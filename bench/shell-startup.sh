#!/usr/bin/env bash
# Cold start and idle memory of the desktop shell, side by side with two of Debian's softphones
# started and measured the same way in the same run: linphone-desktop, and Twinkle (Qt 5 widgets,
# the lightest desktop softphone there).
#   bench/shell-startup.sh [runs]     (default 5 runs per program; needs build/shell/orvik-phone)
#   BENCH_IDLE=<s> (default 10): how long after the window the memory is read
# Each run starts with a fresh per-user tree (empty profile, no saved state).
#   window: process start -> its top-level window is mapped (every program)
#   paint:  process start -> the page's first contentful paint (the shell only;
#           read from the page over Qt's remote-debugging port), with where the time went
#   memory: proportional set size (PSS) of the process and all its descendants,
#           BENCH_IDLE seconds after the window appeared, per kind of process
#   host:   the share of CPU time the host took from this (virtual) machine over the runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${ORVIK_TEST_SESSION:-}" ]; then exec "$root/scripts/lib/test-session" "$0" "$@"; fi
runs=${1:-5}
idle=${BENCH_IDLE:-10}
shell_bin=${ORVIK_SHELL_BIN:-$root/build/shell/orvik-phone}
[ -x "$shell_bin" ] || { echo "build the shell first (scripts/lib/build)" >&2; exit 1; }
command -v linphone >/dev/null || { echo "linphone-desktop is not installed (scripts/lib/install-deps)" >&2; exit 1; }
command -v twinkle >/dev/null || { echo "twinkle is not installed (scripts/lib/install-deps)" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
. "$root/bench/memory.sh"

cat >"$work/paint.mjs" <<'JS'
// Prints "navigation response scripts fcp lcp": ms from the process start to the navigation's
// start, its response end, DOMContentLoaded's end (the deferred scripts fetched, compiled and run),
// the first contentful paint and the largest contentful paint so far.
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
          const nav = performance.getEntriesByType('navigation')[0];
          if (!fcp || !nav || !nav.domContentLoadedEventEnd) return setTimeout(pick, 20);
          new PerformanceObserver((list) => {
            const lcp = list.getEntries().at(-1);
            const t0 = performance.timeOrigin;
            resolve([0, nav.responseEnd, nav.domContentLoadedEventEnd, fcp.startTime, lcp ? lcp.startTime : fcp.startTime]
              .map((v) => t0 + v));
          }).observe({ type: 'largest-contentful-paint', buffered: true });
        };
        pick();
      }));
      console.log(at.map((v) => Math.round(v - spawnedMs)).join(' '));
      browser.disconnect();
      process.exit(0);
    }
    browser.disconnect();
  } catch {}
  await new Promise((r) => setTimeout(r, 50));
}
process.exit(1);
JS

# Waits until the process maps a visible top-level window. A window that goes away while
# xdotool looks at it (BadWindow) only means "not yet": look again until the deadline.
wait_window() {
  local pid=$1 deadline=$(($(date +%s%3N) + 60000))
  while [ "$(date +%s%3N)" -lt "$deadline" ]; do
    if xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -q .; then return 0; fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before it showed a window" >&2; return 1; }
    sleep 0.01
  done
  echo "no window within 60 s" >&2
  return 1
}

most() { printf '%s\n' "$@" | sort -n | tail -1; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR ? a[int((NR+1)/2)] : "-")}'; }

# run_one <name> <port-or-empty> <command...>: prints "window nav response scripts fcp lcp" and
# then the memory line of bench_tree_pss
run_one() {
  local name=$1 port=$2; shift 2
  local home="$work/$name-$RANDOM"
  mkdir -p "$home"/{data,config,cache,run}; chmod 700 "$home/run"
  local t0 pid window paint="- - - - -"
  t0=$(date +%s%3N)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/run QTWEBENGINE_REMOTE_DEBUGGING=${port:+127.0.0.1:$port} "$@" >"$home.log" 2>&1 &
  pid=$!; pids+=("$pid")
  wait_window "$pid" || { tail -5 "$home.log" >&2; return 1; }
  window=$(($(date +%s%3N) - t0))
  if [ -n "$port" ]; then paint=$(node "$work/paint.mjs" "$root/web/node_modules" "$port" "$t0" || echo "- - - - -"); fi
  sleep "$idle"
  echo "$window $paint"
  bench_quiet_tree_pss "$pid"
  stop_program "$pid"
}

# Asks the program to end, and ends it when it has not within 5 s (Twinkle keeps running under its
# first dialog).
stop_program() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# CPU time spent by this machine (user, nice, system, interrupts) and taken by its host (steal), in ticks.
cpu_ticks() { awk '/^cpu / {print $2 + $3 + $4 + $7 + $8, $9}' /proc/stat; }

# The programs take turns, run by run, so that a machine that speeds up or slows down during the
# bench moves every column alike.
declare -A fig col
read -r busy_before steal_before < <(cpu_ticks)
for i in $(seq 1 "$runs"); do
  for prog in orvik linphone twinkle; do
    case $prog in
      orvik) run_one orvik $((9400 + i)) "$shell_bin" >"$work/run" ;;
      linphone) run_one linphone "" linphone >"$work/run" ;;
      twinkle) run_one twinkle "" twinkle >"$work/run" ;;
    esac
    read -r w nav resp scripts fcp lcp <"$work/run"
    col[$prog:window]+=" $w"; col[$prog:nav]+=" $nav"; col[$prog:resp]+=" $resp"; col[$prog:scripts]+=" $scripts"
    col[$prog:fcp]+=" $fcp"; col[$prog:lcp]+=" $lcp"
    while read -r kind kib; do col[$prog:pss:$kind]+=" $kib"; done < <(tail -n +2 "$work/run" | tr ' ' '\n' | sed 's/=/ /')
  done
done
read -r busy_after steal_after < <(cpu_ticks)
for key in "${!col[@]}"; do
  # shellcheck disable=SC2086
  if [[ "$key" == *:pss:foreign-* ]]; then
    fig[$key]=$(most ${col[$key]})
  else
    fig[$key]=$(median ${col[$key]})
  fi
done

mib() { [ "${1:--}" = - ] && echo - || awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-"}'; }
row() { printf '%-46s %12s %12s %8s %12s %8s\n' "$@"; }
# figure, Orvik's value and each peer's with Orvik's ratio to it: row3 <label> <orvik> <linphone> <twinkle>
row3() { row "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4" "$(ratio "$2" "$4")"; }

printf '\nCold start and idle memory, median of %s runs each (fresh profile each run)\n' "$runs"
row figure "Orvik" "linphone" "ratio" "Twinkle" "ratio"
row3 "process start -> window mapped (ms)" "${fig[orvik:window]}" "${fig[linphone:window]}" "${fig[twinkle:window]}"
row3 "process start -> first contentful paint (ms)" "${fig[orvik:fcp]}" "${fig[linphone:window]}" "${fig[twinkle:window]}"
row "  (peer columns: the peer's window)" "" "" "" "" ""
row "idle PSS, all processes, ${idle} s after the window (MiB)" "$(mib "${fig[orvik:pss:total]}")" \
  "$(mib "${fig[linphone:pss:total]}")" "$(ratio "${fig[orvik:pss:total]}" "${fig[linphone:pss:total]}")" \
  "$(mib "${fig[twinkle:pss:total]}")" "$(ratio "${fig[orvik:pss:total]}" "${fig[twinkle:pss:total]}")"
printf '\nwhere the shell'"'"'s start-up time goes (ms from the process start, medians)\n'
row "  navigation starts (engine, profile, window)" "${fig[orvik:nav]}" "" ""
row "  page response ends" "${fig[orvik:resp]}" "" ""
row "  scripts fetched, compiled and run (DCL)" "${fig[orvik:scripts]}" "" ""
row "  first contentful paint" "${fig[orvik:fcp]}" "" ""
row "  largest contentful paint (first screen)" "${fig[orvik:lcp]}" "" ""
printf '\nwhere the idle memory sits (PSS MiB per kind of process, medians; count in brackets;\n'
printf 'of it anonymous pages / file-backed pages, mostly library code)\n'
split() { echo "$(mib "${fig[$1.anon]:-}") / $(mib "${fig[$1.file]:-}")"; }
for kind in $(printf '%s\n' "${!fig[@]}" | sed -n 's/^orvik:pss:\([a-z-]*\)$/\1/p' | grep -v '^total$\|^foreign-' | sort); do
  row "  Orvik $kind (${fig[orvik:pss:$kind#]:-?})" "$(mib "${fig[orvik:pss:$kind]}")" "" "$(split "orvik:pss:$kind")"
done
for kind in $(printf '%s\n' "${!fig[@]}" | sed -n 's/^linphone:pss:\([a-z-]*\)$/\1/p' | grep -v '^total$\|^foreign-' | sort); do
  row "  linphone $kind (${fig[linphone:pss:$kind#]:-?})" "" "$(mib "${fig[linphone:pss:$kind]}")" "$(split "linphone:pss:$kind")"
done
for kind in $(printf '%s\n' "${!fig[@]}" | sed -n 's/^twinkle:pss:\([a-z-]*\)$/\1/p' | grep -v '^total$\|^foreign-' | sort); do
  row "  Twinkle $kind (${fig[twinkle:pss:$kind#]:-?})" "" "" "" "$(mib "${fig[twinkle:pss:$kind]}")" "$(split "twinkle:pss:$kind")"
done
printf '\nother web engines on the machine while the memory was read (most in any run): %s QtWebEngineProcess, %s chromium\n' \
  "$(most "${fig[orvik:pss:foreign-qtwebengine]}" "${fig[linphone:pss:foreign-qtwebengine]}" "${fig[twinkle:pss:foreign-qtwebengine]}")" \
  "$(most "${fig[orvik:pss:foreign-chromium]}" "${fig[linphone:pss:foreign-chromium]}" "${fig[twinkle:pss:foreign-chromium]}")"
# On a virtual machine the host may take CPU time from it (steal): runs during which it took much are
# not a quiet machine's, and the columns are not comparable then.
stolen=$(awk -v s=$((steal_after - steal_before)) -v b=$((busy_after - busy_before)) \
  'BEGIN {printf "%.0f", (s + b > 0) ? 100 * s / (s + b) : 0}')
busy_host=""
if [ "$stolen" -gt 5 ]; then busy_host=" (a busy host: not a quiet machine, the timings are not comparable)"; fi
printf 'CPU time the host took from this machine during the runs: %s%%%s\n' "$stolen" "$busy_host"
