#!/usr/bin/env bash
# Installs what the benchmarks need and builds the kiosk and the player
# benchmark into ./build-bench (preset "bench": optimised, with debug info).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)"
