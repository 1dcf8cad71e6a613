#!/usr/bin/env bash
# Regenerates web/assets/fonts/*.woff2 — the five Inter Tight faces the type scale uses, cut down to
# Latin (with its extensions, combining marks and Vietnamese), punctuation, currency, letterlike
# symbols, arrows, maths and shapes. Other scripts (Greek, Cyrillic, ...) render per glyph in the
# system font. The output is committed, so the build and the tests need no font tool.
# Needs Debian's `fonttools` (pyftsubset) and `python3-brotli` (for WOFF2).
#   web/tools/subset-fonts.sh
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)
src="$web/node_modules/@expo-google-fonts/inter-tight"
out="$web/assets/fonts"
# Debian's python: a python3 earlier on PATH (pyenv, venv) lacks the Debian modules.
[ -x /usr/bin/pyftsubset ] || { echo "/usr/bin/pyftsubset not found: apt-get install fonttools python3-brotli" >&2; exit 1; }
/usr/bin/python3 -c 'import brotli' 2>/dev/null || { echo "python3-brotli not found: apt-get install python3-brotli" >&2; exit 1; }
[ -d "$src" ] || { echo "$src missing: run npm ci in web/ first" >&2; exit 1; }

unicodes='U+0000-024F,U+0259,U+02B0-02FF,U+0300-036F,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+2100-214F,U+2190-21FF,U+2200-22FF,U+25A0-25FF,U+FEFF,U+FFFD'
# --layout-features+= keeps pyftsubset's default features (kerning, marks, contextual forms) and
# adds tabular figures for the recording panel's timer.

mkdir -p "$out"
for face in 300Light 400Regular 500Medium 600SemiBold 700Bold; do
  /usr/bin/pyftsubset "$src/$face/InterTight_$face.ttf" \
    --unicodes="$unicodes" --layout-features+=tnum \
    --flavor=woff2 --output-file="$out/InterTight_$face.woff2"
  echo "$(stat -c %s "$out/InterTight_$face.woff2") bytes  assets/fonts/InterTight_$face.woff2"
done
