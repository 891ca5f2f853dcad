#!/usr/bin/env bash
# Builds the Windows kiosk (scripts/build-windows.sh) and tests it under Wine:
# the core's unit tests, then the kiosk end to end under Xvfb, driven by the
# same harness as the Linux end-to-end tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
started=$SECONDS
"$root/scripts/build-windows.sh"
echo "windows: built and packaged in $((SECONDS - started)) s"

# A fresh prefix each run: creating one takes seconds, caching it 700 MB.
export WINEPREFIX="$root/build-windows/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wine wineboot --init >/dev/null 2>&1
# One server for every run: each start then costs under half a second. Its
# output goes nowhere, or it would hold this script's pipes open.
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

tests_started=$SECONDS
ctest --test-dir build-windows --output-on-failure -j"$(nproc)" -L unit
echo "windows: unit tests under Wine in $((SECONDS - tests_started)) s"

e2e_started=$SECONDS
(
  cd tests/e2e
  TESSIVO_BIN="$root/build-windows/tessivo.exe" TESSIVO_RUNNER="$root/scripts/wine-run.sh" \
  TESSIVO_E2E_DEADLINE=60 PYTHONDONTWRITEBYTECODE=1 \
    python3 -m unittest -v \
      test_startup.FirstStart.test_writes_default_files_logs_banner_and_escape_quits \
      test_startup.FirstStart.test_ctrl_q_quits \
      test_startup.BrokenFiles.test_invalid_config
)
echo "windows: end-to-end tests under Wine in $((SECONDS - e2e_started)) s"
