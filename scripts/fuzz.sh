#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan, UBSan) into ./build-fuzz and
# runs each one for SECONDS (default 60), as many at once as there are cores,
# starting from its seed corpus in tests/fuzz/<target>/. A failing input is
# kept as build-fuzz/crash-*.
#   scripts/fuzz.sh              60 s per target
#   scripts/fuzz.sh 3600         an hour per target
#   scripts/fuzz.sh 600 tag_reader   one target
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(json_reader config_file mapping_file update_response tag_reader)

CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"

# One target per core at a time: each runs for its time whatever the load.
fuzz_one() {
  local target="$1" found log status=0 runs
  found="$(mktemp -d)"  # what this run adds to the corpus; the seeds stay as they are
  log="build-fuzz/fuzz_$target.log"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/crash-$target-" -print_final_stats=1 \
      "$found" "tests/fuzz/$target" >"$log" 2>&1 || status=$?
  rm -rf "$found"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  echo "fuzz_$target: ${seconds} s, ${runs:-?} inputs"
  if [ "$status" -ne 0 ]; then
    tail -40 "$log" >&2
    echo "fuzz_$target found a failing input (see build-fuzz/crash-$target-*)" >&2
    return 1
  fi
}
failed=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
