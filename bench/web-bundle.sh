#!/usr/bin/env bash
# The exported front end: its total size (raw and Brotli, quality 11 per file, as the shell
# embeds it) and the time from navigation to the first rendered screen, measured in Debian's
# Chromium and in the shell's web view side by side in one run, each size against its target
# (scripts: the app's bundles under _expo/static/js, <= 1 MiB; everything embedded, <= 1.5 MiB).
#   bench/web-bundle.sh [runs] [--modules]
#     runs: loads per engine (default 5); needs web/dist and, for the shell column,
#     build/shell/orvik-phone. --modules adds which packages make each chunk, from a second
#     export with source maps.
# first screen: navigation start -> the first frame in which the page shows text of its own
# (the start gate has opened and a route has rendered), read in the page with performance.now().
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${ORVIK_TEST_SESSION:-}" ]; then exec "$root/scripts/lib/test-session" "$0" "$@"; fi
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
[ -f "$root/web/dist/index.html" ] || { echo "export the web build first (cd web && npm run export)" >&2; exit 1; }
exec node "$root/bench/web-bundle.mjs" "$@"
