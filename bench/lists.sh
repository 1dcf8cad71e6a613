#!/usr/bin/env bash
# Long lists in the real shell (directory, recents, voicemail, fax list, follow-ups, inbox) at two
# sizes of a generated fixture in one run: open time, frames and long tasks while scrolling, where
# the main thread's time goes; the bigger size as a ratio to the smaller (web/e2e/history/bench-lists.mjs).
#   BENCH_SIZES=100,10000  BENCH_SCROLL_MS=5000  BENCH_LISTS=directory,voicemail  BENCH_PROFILE=1
#   ORVIK_SHELL_BIN=<path> (default build/shell/orvik-phone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/shell-session.sh"
node e2e/history/bench-lists.mjs
