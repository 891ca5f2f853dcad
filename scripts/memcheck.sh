#!/usr/bin/env bash
# Runs the player's unit tests (the picture conversion's among them) under
# valgrind memcheck, which sees the reads and writes FFmpeg's own code makes
# into our buffers; AddressSanitizer does not, as that code is not
# instrumented. Any invalid read or write fails the run.
#   scripts/memcheck.sh              the release build in ./build
#   scripts/memcheck.sh BUILD_DIR    another build with the tests built
# The tests are split into as many shards as there are cores (at most 4), run
# at once; each shard's report is BUILD_DIR/memcheck-<n>.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${1:-build}"
tests="$build/tests/tessivo_player_tests"
shim="$build/tests/libtessivo_valgrind_shim.so"
cmake --build "$build" --target tessivo_player_tests tessivo_valgrind_shim >/dev/null

shards="$(nproc)"
((shards > 4)) && shards=4
# The shim stands in for a timer query libhwy (reached through libavcodec)
# makes before main with RDTSCP, which stops valgrind on a virtual machine
# that hides that instruction (see tests/valgrind/cpu_timer_shim.cpp).
# Mismatched frees are not reported: the allocation counter of
# test_audio_mixing.cpp replaces operator new with malloc, which valgrind
# then sees freed by an inlined delete.
run_shard() {
  local index="$1"
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$index" LD_PRELOAD="$root/$shim" \
    valgrind --error-exitcode=99 --show-mismatched-frees=no --leak-check=no --num-callers=30 \
    "$tests" >"$build/memcheck-$index.log" 2>&1
}

started=$SECONDS
pids=()
for ((i = 0; i < shards; i++)); do
  run_shard "$i" &
  pids+=($!)
done
failed=0
for ((i = 0; i < shards; i++)); do
  if ! wait "${pids[$i]}"; then
    failed=1
    grep -E -A30 '^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Source and destination|Mismatched|Argument)' \
      "$build/memcheck-$i.log" | head -n 120 >&2 || true
    grep -E '^\[  FAILED  \]' "$build/memcheck-$i.log" >&2 || true
    echo "memcheck: shard $i failed, see $build/memcheck-$i.log" >&2
  fi
done
((failed)) && exit 1
echo "memcheck: the player's tests are clean under valgrind ($shards shards, $((SECONDS - started)) s)"
