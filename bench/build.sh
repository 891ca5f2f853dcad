#!/usr/bin/env bash
# Installs what the benchmarks need and builds the kiosk and the player
# benchmark into ./build-bench (optimised, with debug info).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIVO_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)"
