#!/usr/bin/env bash
# Dial link → dialpad shown, and call set-up time (press call → 200 OK; → first audio packet)
# on loopback through the local Kamailio edge: Chromium and the real shell calling a Chromium
# callee, beside baresip calling baresip through the same edge, in one run; each figure as a
# ratio to its peer, with the set-up step by step (web/e2e/calls/bench-calls.mjs).
#   BENCH_RUNS=<n> (default 5)   ORVIK_SHELL_BIN=<path> (default build/shell/orvik-phone)
#   BENCH_PART=calls | dial-link: only that part (default both)
#   BENCH_EACH_RUN=1: each call's own step list besides the medians
#   BENCH_CPU_PROFILE=1: the shell's set-ups traced on both sides (main-thread tasks from the press
#     to the first audio packet, with the functions in them; BENCH_SOURCE_MAPS=<export with maps>)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${BENCH_PART:-}" != dial-link ]; then
  command -v baresip >/dev/null || { echo "baresip is missing (scripts/deps/apt/calls.txt)" >&2; exit 1; }
fi

started=0
if ! curl -sfk --resolve api.korvanet.localhost:8443:127.0.0.1 https://api.korvanet.localhost:8443/__devstack/health >/dev/null; then
  "$root/devstack/start" >/dev/null
  started=1
fi
cleanup() { if [ "$started" = 1 ]; then "$root/devstack/stop" >/dev/null || true; fi; }
trap cleanup EXIT

[ -f "$root/web/dist/index.html" ] || (cd "$root/web" && npm run export >/dev/null)
export NODE_EXTRA_CA_CERTS="${DEVSTACK_STATE_DIR:-$root/devstack/.state}/certs/ca.pem"
cd "$root/web"
if [ -z "${DISPLAY:-}" ] && [ -z "${ORVIK_TEST_SESSION:-}" ]; then
  "$root/scripts/lib/test-session" node e2e/calls/bench-calls.mjs
else
  node e2e/calls/bench-calls.mjs
fi
