#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite: unit tests,
# headless screen tests and end-to-end tests under Xvfb, then the core's unit
# tests (player, files, state) again under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
jobs="$(nproc)"

"$root/scripts/build.sh"
ctest --test-dir build --output-on-failure -j"$jobs" -L unit
ctest --test-dir build --output-on-failure -LE unit

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSIVO_SANITIZE=ON -DTESSIVO_BUILD_APP=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit

# Windows: the cross-built kiosk, its unit tests and an end-to-end group under
# Wine. Opt-in until the group has passed here once (TESSIVO_WINDOWS_TESTS=1).
if [ "${TESSIVO_WINDOWS_TESTS:-0}" = 1 ]; then
  "$root/scripts/test-windows.sh"
fi
