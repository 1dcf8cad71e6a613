#!/usr/bin/env bash
# Idle memory of the real shell signed in with nothing opened, at two sizes of the generated fixture
# (every kind of record), the sizes taking turns run by run: PSS of all processes per kind, the
# renderer's script heap and the service's answers read; the bigger size as a ratio to the smaller
# (web/e2e/session/bench-data-memory.mjs).
#   BENCH_SIZES=100,50000  BENCH_RUNS=3  BENCH_IDLE_S=20  ORVIK_SHELL_BIN=<path> (default build/shell/orvik-phone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/shell-session.sh"
node e2e/session/bench-data-memory.mjs
