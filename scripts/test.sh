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

# The Debian package: built, checked by lintian, and (as root, as in CI)
# installed and started once.
"$root/scripts/package.sh"
"$root/tests/package/check_package.sh" "$root"/build/tessivo_*_amd64.deb
