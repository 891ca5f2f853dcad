#!/usr/bin/env bash
# Cuts the glyphs the screens use that JetBrains Mono lacks (arrows, triangles,
# bullet, U+2B06, U+FFFD) out of DejaVu Sans into a small fallback font.
set -euo pipefail
cd "$(dirname "$0")"
pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
  --unicodes="U+2022,U+2190-21FF,U+25A0-25FF,U+2B00-2BFF,U+FFFD" \
  --output-file=DejaVuSans-Symbols.ttf --no-hinting --desubroutinize
