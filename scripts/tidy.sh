#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the core's and the OS library's sources, with
# the compile database of a configured build folder (default ./build). Any
# finding fails.
#   scripts/tidy.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
# The sources compiled into tessivo_core and tessivo_os.
core_sources() {
  /usr/bin/python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    if "/tessivo_core.dir/" in entry["command"] or "/tessivo_os.dir/" in entry["command"]:
        print(entry["file"])' "$build/compile_commands.json"
}
# clang's own "N warnings generated." counts the system headers' warnings that
# the header filter hides: drop that line, keep the findings.
core_sources | xargs -r -P"$(nproc)" -n1 bash -c \
  'set -o pipefail; clang-tidy -p "$0" --quiet --warnings-as-errors="*" "$1" 2>&1 | { grep -v "^[0-9]* warnings\? generated\.$" || true; }' "$build"
