#!/usr/bin/env bash
# What calls leave behind: the real shell calls a Chromium callee through the local Kamailio edge
# BENCH_CALLS times in a row (default 100), BENCH_AUDIO_S seconds of audio each (default 5), and reads the
# PSS of its processes per kind after the 1st call and every 10th, with the renderer's script heap and
# the live peer connections, streams, tracks and audio elements of the page
# (web/e2e/calls/bench-calls-memory.mjs). Prints the growth after the last call against the first and
# over the last half, against the +30 MiB allowed. BENCH_HEAP=1 adds the script heap's constructors
# that grew most between the first reading and the last.
#   ORVIK_SHELL_BIN=<path> (default build/shell/orvik-phone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/shell-session.sh"
node e2e/calls/bench-calls-memory.mjs
