#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite: unit tests,
# headless screen tests and end-to-end tests under Xvfb, then the core's unit
# tests (player, files, state) again under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the player's and the app's under ThreadSanitizer.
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

# ThreadSanitizer over the tests that start threads: the player's (decoder,
# demuxer and audio threads, background open and disposal) and the app's.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIVO_TSAN=ON -DTESSIVO_BUILD_APP=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target tessivo_player_tests tessivo_app_tests
# The other suites are not built here: ctest lists each as "..._NOT_BUILT".
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L unit -E '_NOT_BUILT$'
