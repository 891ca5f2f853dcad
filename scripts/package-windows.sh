#!/usr/bin/env bash
# Packages the cross-built kiosk in ./build-windows: the executable, its DLLs,
# a README and the libraries' licences, as dist/tessivo-<version>-windows-x64.zip
# and as the NSIS installer dist/tessivo-<version>-setup.exe.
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
mkdir -p "$stage/licenses" "$root/dist"

cp build-windows/tessivo.exe "$stage/"
x86_64-w64-mingw32-strip "$stage/tessivo.exe"
# Only the DLLs the executable needs (SDL2 and FFmpeg's six).
for dll in "$deps"/bin/SDL2.dll "$deps"/bin/av*.dll "$deps"/bin/sw*.dll; do
  cp "$dll" "$stage/"
done
cp packaging/windows/README-windows.txt "$stage/README.txt"
# Debian's copyright files of the very source versions that were built.
# dav1d's (linked into avcodec) holds its BSD-2 and ISC texts and the AOM
# patent licence in full.
for pkg in libsdl2-2.0-0 libavcodec59 libdav1d6 libimgui-dev libspdlog-dev libfmt-dev nlohmann-json3-dev libcli11-dev libstb-dev; do
  [ -f "/usr/share/doc/$pkg/copyright" ] && cp "/usr/share/doc/$pkg/copyright" "$stage/licenses/$pkg.txt"
done

rm -f "dist/$name-windows-x64.zip"
(cd "$work" && zip -qr "$root/dist/$name-windows-x64.zip" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$root/dist/$name-setup.exe" \
  packaging/windows/tessivo.nsi
echo "packaged dist/$name-windows-x64.zip and dist/$name-setup.exe"
