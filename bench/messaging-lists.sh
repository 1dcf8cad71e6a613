#!/usr/bin/env bash
# The inbox and a thread in the real shell with every page loaded, at two sizes of a generated
# fixture in one run (frames, long tasks, where the main thread's time goes), and opening a
# conversation of 60 and of 1,000 messages; each figure beside the smaller size
# (web/e2e/messaging/bench-messaging.mjs).
#   BENCH_SIZES=100,10000  BENCH_SCROLL_MS=5000  BENCH_OPEN_RUNS=3  BENCH_PRELOAD_MS=240000  BENCH_OPEN_ONLY=1
#   ORVIK_SHELL_BIN=<path> (default build/shell/orvik-phone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/shell-session.sh"
BENCH_PART=lists node e2e/messaging/bench-messaging.mjs
