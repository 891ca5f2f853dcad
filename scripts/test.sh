#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite. Each step is
# one block below, in this order:
#   formatting   clang-format check (TESSIVO_CHECK_FORMAT=0 skips it)
#   release      ./build with warnings as errors: unit tests (core, screens,
#                platform, HTTPS, the core/display boundary), then the
#                end-to-end tests under Xvfb
#   tidy         clang-tidy over the core's sources
#   asan         ./build-asan: every unit test again under AddressSanitizer +
#                UndefinedBehaviorSanitizer
#   tsan         ./build-tsan: the player's and the app's unit tests under
#                ThreadSanitizer
#   fuzz         each fuzz target for 30 s
#   windows      opt-in (TESSIVO_WINDOWS_TESTS=1): the Windows build under Wine
#                (too slow from nothing for CI's 45 minutes; README, "Windows")
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
jobs="$(nproc)"

# --- formatting -------------------------------------------------------------
if [ "${TESSIVO_CHECK_FORMAT:-1}" = 1 ]; then
  "$root/scripts/format.sh" --check
fi

# --- release ----------------------------------------------------------------
"$root/scripts/build.sh" -DTESSIVO_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs" -L unit
ctest --test-dir build --output-on-failure -LE unit

# --- tidy -------------------------------------------------------------------
"$root/scripts/tidy.sh" build

# --- asan -------------------------------------------------------------------
cmake --preset asan -DTESSIVO_WERROR=ON >/dev/null
cmake --build --preset asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit

# --- tsan -------------------------------------------------------------------
# ThreadSanitizer over the tests that start threads: the player's (decoder,
# demuxer and audio threads, background open and disposal) and the app's.
cmake --preset tsan -DTESSIVO_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target tessivo_player_tests tessivo_app_tests
# The other suites are not built here: ctest lists each as "..._NOT_BUILT".
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L unit -E '_NOT_BUILT$'

# Fuzzing: each target for 30 s from its seed corpus (about 4 minutes with the clang build).
"$root/scripts/fuzz.sh" 30

# Windows: the cross-built kiosk, its unit tests and an end-to-end group under
# Wine. Opt-in (TESSIVO_WINDOWS_TESTS=1): it passes, but built from nothing it
# takes about 16 minutes on a quiet 2-core machine, which with the Linux
# suite's 29 breaks CI's 45 (README, "Windows"); with the library cache kept
# between runs it takes about 10.
if [ "${TESSIVO_WINDOWS_TESTS:-0}" = 1 ]; then
  "$root/scripts/test-windows.sh"
fi

# --- package ----------------------------------------------------------------
# The Debian package: built, checked by lintian, and (as root, as in CI)
# installed and started once.
"$root/scripts/package.sh" -DTESSIVO_WERROR=ON  # the release build above, not built again
"$root/tests/package/check_package.sh" "$root"/build/tessivo_*_amd64.deb
