#!/usr/bin/env bash
# Configures and builds into ./build (preset "release": optimised, with debug
# info). Extra arguments go to the configure step, e.g. -DTESSIVO_WERROR=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings stay warnings unless asked for again: the cache must not keep a CI setting.
cmake --preset release -DTESSIVO_WERROR=OFF "$@" >/dev/null
cmake --build --preset release -j"$(nproc)"
