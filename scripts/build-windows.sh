#!/usr/bin/env bash
# Cross-builds the Windows kiosk and its tests into ./build-windows (the
# libraries come from scripts/windows-deps.sh, cached), then packages
# dist/tessivo-<version>-windows-x64.zip and dist/tessivo-<version>-setup.exe.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
deps="$("$root/scripts/windows-deps.sh")"
# Only the Windows libraries' pkg-config files, never the machine's own.
export PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" PKG_CONFIG_PATH=""
# -O2 as on Linux: -O3 compiles the kiosk 15% slower, and its hot loops are
# FFmpeg's and the GL driver's, not its own.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTESSIVO_WINDOWS_DEPS="$deps" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" "$@" >/dev/null
cmake --build build-windows -j"$(nproc)"
"$root/scripts/package-windows.sh" "$deps"
