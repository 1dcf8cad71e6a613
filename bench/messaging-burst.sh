#!/usr/bin/env bash
# Bursts of inbound texts over the socket in the real shell: 500 in 0.5 s and in 10 s with a
# conversation open, and 500 in 10 s at the inbox with 380 pages loaded beside its first page only
# (texts lost, the page's requests, longest main-thread task, settled after the last, heap)
# (web/e2e/messaging/bench-messaging.mjs).
#   BENCH_BURST=500  BENCH_PRELOAD_MS=240000  ORVIK_SHELL_BIN=<path> (default build/shell/orvik-phone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/shell-session.sh"
BENCH_PART=burst node e2e/messaging/bench-messaging.mjs
