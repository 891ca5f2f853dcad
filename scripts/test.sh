#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite. Each step is
# one block below, in this order:
#   formatting   clang-format check (TESSIVO_CHECK_FORMAT=0 skips it)
#   release      ./build with warnings as errors: unit tests (core, screens,
#                platform, HTTPS, the core/display boundary), then the
#                end-to-end tests under Xvfb
#   linked       ./build-linked: the kiosk with its modules linked in
#                (-DTESSIVO_MODULES=OFF), its unit tests and the start-up and
#                playback end-to-end groups
#   memcheck     the player's unit tests (picture conversion included) under
#                valgrind memcheck, in ./build
#   tidy         clang-tidy over the core's sources
#   asan         ./build-asan: every unit test again under AddressSanitizer +
#                UndefinedBehaviorSanitizer
#   tsan         ./build-tsan: the player's and the app's unit tests under
#                ThreadSanitizer
#   fuzz         each fuzz target for 30 s
#   package      the Debian package, checked and installed
#   windows      the cross-built Windows kiosk and its tests under Wine
#                (TESSIVO_WINDOWS_TESTS=0 leaves it out). It is built in the
#                background from the start, at the lowest priority, on the
#                processor time the steps above leave idle (their tests wait
#                on displays, sound and files); its tests run last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
jobs="$(nproc)"

windows_build=""
if [ "${TESSIVO_WINDOWS_TESTS:-1}" = 1 ]; then
  mkdir -p build-windows
  # A process group of its own, so that a failing step below can stop all of
  # it; the same session, whose steps its low priority then yields to (a new
  # session would get a scheduling group of its own, as busy as this one).
  set -m
  nice -n 19 "$root/scripts/build-windows.sh" >build-windows/build.log 2>&1 </dev/null &
  windows_build=$!
  set +m
  trap 'kill -- -"$windows_build" 2>/dev/null || true' EXIT
fi

# --- formatting -------------------------------------------------------------
if [ "${TESSIVO_CHECK_FORMAT:-1}" = 1 ]; then
  "$root/scripts/format.sh" --check
fi

# --- release ----------------------------------------------------------------
"$root/scripts/build.sh" -DTESSIVO_WERROR=ON
ctest --test-dir build --output-on-failure -j"$jobs" -L unit
# The end-to-end groups two at a time: each has its own Xvfb, folders and
# sound file (on two cores 139 s against 272 s one at a time).
ctest --test-dir build --output-on-failure -j2 -LE unit

# --- linked -----------------------------------------------------------------
# The kiosk with the decoder, dialogs and HTTPS client linked in, so that the
# variant stays buildable and starts and plays as the modules' one does.
cmake --preset linked -DTESSIVO_WERROR=ON >/dev/null
cmake --build --preset linked -j"$jobs"
ctest --test-dir build-linked --output-on-failure -j"$jobs" -L unit
ctest --test-dir build-linked --output-on-failure -j2 -R '^e2e_test_(startup|playback)$'

# --- memcheck ---------------------------------------------------------------
# FFmpeg's own reads and writes into our buffers, which ASan cannot see.
"$root/scripts/memcheck.sh" build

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

# --- fuzz -------------------------------------------------------------------
# Each target for 30 s from its seed corpus, one per core at a time.
"$root/scripts/fuzz.sh" 30

# --- package ----------------------------------------------------------------
# The Debian package: built, checked by lintian, and (as root, as in CI)
# installed and started once.
"$root/scripts/package.sh" -DTESSIVO_WERROR=ON  # the release build above, not built again
"$root/tests/package/check_package.sh" "$root"/build/tessivo_*_amd64.deb

# --- windows ----------------------------------------------------------------
# The build started at the top: libraries (cached), kiosk, tests, zip and
# installer. Then the core's unit tests, an end-to-end group and the packages
# under Wine and Xvfb (scripts/test-windows.sh).
if [ -n "$windows_build" ]; then
  started=$SECONDS
  if ! wait "$windows_build"; then
    tail -n 60 build-windows/build.log >&2
    echo "The Windows build failed: build-windows/build.log" >&2
    exit 1
  fi
  trap - EXIT
  echo "windows: waited $((SECONDS - started)) s for the background build"
  "$root/scripts/test-windows.sh" --built
fi
