#!/usr/bin/env bash
# Packages the cross-built kiosk in ./build-windows: the executable, its DLLs,
# a README and the licences of everything in them, as
# dist/tessivo-<version>-windows-x64.zip and as the NSIS installer
# dist/tessivo-<version>-setup.exe; beside them the corresponding source of
# the libraries shipped as DLLs, dist/tessivo-<version>-windows-source.zip.
# Usage: scripts/package-windows.sh <prefix printed by scripts/windows-deps.sh>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$1"
cd "$root"
version="$(sed -n 's/^project(tessivo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
name="tessivo-$version"
work="$root/build-windows/package"
stage="$work/$name"
rm -rf "$work"
mkdir -p "$stage/licenses/common-licenses" "$root/dist"

cp build-windows/tessivo.exe "$stage/"
x86_64-w64-mingw32-strip "$stage/tessivo.exe"
# Only the DLLs the executable needs (SDL2 and FFmpeg's six).
for dll in "$deps"/bin/SDL2.dll "$deps"/bin/av*.dll "$deps"/bin/sw*.dll; do
  cp "$dll" "$stage/"
done
sed "s/@VERSION@/$version/g" packaging/windows/README-windows.txt >"$stage/README.txt"

# Debian's copyright files of the very source versions that were built, and
# of what the compiler linked in: SDL2; FFmpeg with zlib and dav1d inside
# (dav1d's holds its BSD-2 and ISC texts and the AOM patent licence in full);
# ImGui, spdlog, fmt, nlohmann-json, CLI11, stb and libebur128 in the executable;
# winpthreads and the MinGW-w64 start-up code; libgcc and libstdc++ (GCC's
# runtime library exception).
for pkg in libsdl2-2.0-0 libavcodec59 libdav1d6 libz-mingw-w64-dev libimgui-dev libspdlog-dev libfmt-dev \
  nlohmann-json3-dev libcli11-dev libstb-dev libebur128-dev mingw-w64-x86-64-dev gcc-mingw-w64-base; do
  cp "/usr/share/doc/$pkg/copyright" "$stage/licenses/$pkg.txt"
done
# The fonts embedded in the executable.
cp assets/fonts/JetBrainsMono-OFL.txt "$stage/licenses/font-JetBrainsMono-OFL-1.1.txt"
cp assets/fonts/DejaVu-COPYRIGHT.txt "$stage/licenses/font-DejaVuSans-bitstream-vera.txt"
# Every licence those files refer to in Debian's common-licenses, in full.
for named in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+-]' "$stage"/licenses/*.txt | sort -u); do
  cp -L "$named" "$stage/licenses/common-licenses/$(basename "$named").txt"
done
cat >"$stage/licenses/README.txt" <<EOF
Licences of what Tessivo $version for Windows contains
=======================================================

SDL2.dll                     libsdl2-2.0-0.txt (zlib)
avcodec, avformat, avutil,   libavcodec59.txt (FFmpeg: LGPL 2.1 or later as
swresample, swscale DLLs     built here), with zlib inside: libz-mingw-w64-dev.txt,
                             and dav1d inside avcodec: libdav1d6.txt (BSD
                             2-clause, ISC, AOM patent licence)
tessivo.exe, linked in:      libimgui-dev.txt, libspdlog-dev.txt, libfmt-dev.txt,
                             nlohmann-json3-dev.txt, libcli11-dev.txt,
                             libstb-dev.txt, libebur128-dev.txt (MIT/Expat,
                             BSD, public domain),
                             mingw-w64-x86-64-dev.txt (winpthreads and the
                             MinGW-w64 runtime), gcc-mingw-w64-base.txt
                             (libgcc, libstdc++: GPL 3 with the GCC runtime
                             library exception)
fonts in tessivo.exe         font-JetBrainsMono-OFL-1.1.txt (SIL Open Font
                             License 1.1), font-DejaVuSans-bitstream-vera.txt

The licences these files name by a path under /usr/share/common-licenses are
in the folder common-licenses. The source of FFmpeg and SDL2 as built here:
see "Source code" in README.txt.
EOF

# The uninstaller deletes exactly these files, then the folders if empty.
uninstall_list="$work/uninstall-files.nsh"
(
  cd "$stage"
  find . -type f | sed 's|^\./||; s|/|\\|g' | sort | sed 's|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sed 's|^\./||; s|/|\\|g' | sort -r | sed 's|.*|  RMDir "$INSTDIR\\&"|'
) >"$uninstall_list"

rm -f "dist/$name-windows-x64.zip"
(cd "$work" && zip -qr "$root/dist/$name-windows-x64.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$root/dist/$name-setup.exe" \
  -DUNINSTALL_LIST="$uninstall_list" -DICON="$root/build-windows/tessivo.ico" packaging/windows/tessivo.nsi

# The corresponding source of the LGPL FFmpeg DLLs (and of SDL2): Debian's
# source packages of the versions built, and the recipe that built them.
source="$work/$name-windows-source"
mkdir -p "$source/debian-source-packages" "$source/recipe/scripts" "$source/recipe/cmake"
"$root/scripts/windows-deps.sh" --sources "$source/debian-source-packages" ffmpeg sdl2
cp scripts/windows-deps.sh "$source/recipe/scripts/"
cp cmake/mingw-w64-x86_64.cmake "$source/recipe/cmake/"
cp "$deps/versions.txt" "$source/recipe/versions.txt"
cat >"$source/README.txt" <<EOF
Corresponding source of the libraries in Tessivo $version for Windows
======================================================================

debian-source-packages/  Debian 12's source packages of FFmpeg and SDL2, the
                         exact versions built (recipe/versions.txt lists every
                         library and its version). Unpack one with
                         "dpkg-source -x <name>.dsc".
recipe/                  scripts/windows-deps.sh, which built them (see its
                         build_ffmpeg and build_sdl2: the configure options),
                         with the CMake toolchain file it uses.

On Debian 12 with the packages g++-mingw-w64-x86-64-posix,
gcc-mingw-w64-x86-64-win32, mingw-w64-x86-64-dev, nasm, libz-mingw-w64-dev,
cmake, ninja-build and the -dev packages the script names (whose installed
versions it builds: libavcodec-dev, libsdl2-dev, ...),
"recipe/scripts/windows-deps.sh ffmpeg sdl2" downloads these same source
packages and builds the DLLs again. The DLLs may be replaced by
rebuilt or modified ones: tessivo.exe loads them from its own folder.
EOF
rm -f "dist/$name-windows-source.zip"
(cd "$work" && zip -q0r "$root/dist/$name-windows-source.zip" "$name-windows-source")
echo "packaged dist/$name-windows-x64.zip, dist/$name-setup.exe and dist/$name-windows-source.zip"
