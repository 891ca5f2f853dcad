#!/usr/bin/env bash
# Cross-builds the Windows kiosk's libraries from Debian's own source packages
# (the same versions as the Linux build's -dev packages) into a cache folder
# keyed by those versions, this script and the compilers. A second run with the
# same key builds nothing. Prints the finished prefix on standard output.
#
# The deb-src sources come from a private apt state in the cache folder, made
# from this machine's own apt configuration (same URIs and suites); /etc/apt is
# only read.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/tessivo/windows"
jobs="$(nproc)"
host=x86_64-w64-mingw32
log() { echo "windows-deps: $*" >&2; }

# Source package -> the -dev package whose installed version names it.
declare -A DEV_PACKAGE=(
  [libsdl2]=libsdl2-dev [ffmpeg]=libavcodec-dev [imgui]=libimgui-dev
  [spdlog]=libspdlog-dev [fmtlib]=libfmt-dev [nlohmann-json3]=nlohmann-json3-dev
  [cli11]=libcli11-dev [libstb]=libstb-dev [googletest]=libgtest-dev
)
SOURCES=(libsdl2 ffmpeg imgui spdlog fmtlib nlohmann-json3 cli11 libstb googletest)

declare -A VERSION
for src in "${SOURCES[@]}"; do
  line="$(dpkg-query -W -f='${source:Package} ${source:Version}' "${DEV_PACKAGE[$src]}")"
  [ "${line%% *}" = "$src" ] || { log "${DEV_PACKAGE[$src]} comes from ${line%% *}, not $src"; exit 1; }
  VERSION[$src]="${line#* }"
done

key_text="$(
  for src in "${SOURCES[@]}"; do echo "$src=${VERSION[$src]}"; done
  sha256sum "$root/scripts/windows-deps.sh" "$root/cmake/mingw-w64-x86_64.cmake" | cut -d' ' -f1
  "$host-gcc-posix" -dumpfullversion; dpkg-query -W -f='${Version}\n' mingw-w64-x86-64-dev libz-mingw-w64-dev nasm
)"
key="$(echo "$key_text" | sha256sum | cut -c1-16)"
prefix="$cache_root/deps-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then  # built by a run we waited for
  echo "$prefix"
  exit 0
fi
log "building into $prefix (6-15 minutes on 2 cores)"
started=$SECONDS
rm -rf "$prefix"
work="$cache_root/work-$key"
rm -rf "$work"
mkdir -p "$work" "$prefix"

# --- private apt state: the machine's own archives, as deb-src ----------------
apt_dir="$cache_root/apt"
rm -rf "$apt_dir/sources.list.d"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
  [ -e "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
APT=(apt-get -q -o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts="$apt_dir/sources.list.d"
     -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root
     -o Debug::NoLocking=1)
"${APT[@]}" update >"$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log" >&2; exit 1; }

cd "$work"
for src in "${SOURCES[@]}"; do
  "${APT[@]}" source "$src=${VERSION[$src]}" >"$work/source-$src.log" 2>&1 ||
    { cat "$work/source-$src.log" >&2; exit 1; }
done
srcdir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n1; }

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
cmake_cross() {  # cmake_cross SOURCE BUILD [options...]
  local s="$1" b="$2"; shift 2
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DTESSIVO_WINDOWS_DEPS="$prefix" "$@" >"$b.configure.log" 2>&1 ||
    { cat "$b.configure.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" >"$b.build.log" 2>&1 || { tail -50 "$b.build.log" >&2; return 1; }
  cmake --install "$b" >/dev/null
}

# --- header-only and small C++ pieces ------------------------------------------
cmake_cross "$(srcdir fmtlib)" "$work/b-fmt" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON
cmake_cross "$(srcdir spdlog)" "$work/b-spdlog" -DSPDLOG_FMT_EXTERNAL=OFF -DSPDLOG_FMT_EXTERNAL_HO=ON -DSPDLOG_BUILD_SHARED=OFF \
  -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_INSTALL=ON -DCMAKE_PREFIX_PATH="$prefix"
cmake_cross "$(srcdir nlohmann-json3)" "$work/b-json" -DJSON_BuildTests=OFF -DJSON_Install=ON
cmake_cross "$(srcdir cli11)" "$work/b-cli11" -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF \
  -DCLI11_BUILD_DOCS=OFF -DCLI11_INSTALL=ON
mkdir -p "$prefix/include/stb"
cp "$(srcdir libstb)"/stb_*.h "$prefix/include/stb/"
cmake_cross "$(srcdir googletest)" "$work/b-gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF
log "headers and GoogleTest done after $((SECONDS - started)) s"

# --- SDL2: C, its own Windows threads; no winpthread -------------------------
cmake_cross "$(srcdir libsdl2)" "$work/b-sdl2" -DCMAKE_C_COMPILER="$host-gcc-win32" \
  -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_INSTALL=OFF
log "SDL2 done after $((SECONDS - started)) s"

# --- Dear ImGui with its SDL2 and OpenGL 3 backends, as Debian ships it -------
imgui_src="$(srcdir imgui)"
imgui_obj="$work/b-imgui"
mkdir -p "$imgui_obj" "$prefix/include/imgui/backends" "$prefix/lib/pkgconfig"
for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
         backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp; do
  echo "$f"
done | xargs -P"$jobs" -I{} sh -c '"$0" -O2 -std=c++11 -I"$1" -I"$2/include/SDL2" -I"$2/include/stb" -c "$1/{}" -o "$3/$(basename {} .cpp).o"' \
  "$host-g++-posix" "$imgui_src" "$prefix" "$imgui_obj"
"$host-ar" rcs "$prefix/lib/libimgui.a" "$imgui_obj"/*.o
cp "$imgui_src"/im*.h "$prefix/include/imgui/"
cp "$imgui_src"/backends/imgui_impl_sdl.h "$imgui_src"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/backends/"
cat >"$prefix/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
Name: imgui
Description: Dear ImGui with the SDL2 and OpenGL 3 backends
Version: ${VERSION[imgui]}
Cflags: -I\${prefix}/include/imgui -I\${prefix}/include/stb
Libs: -L\${prefix}/lib -limgui
EOF
log "ImGui done after $((SECONDS - started)) s"

# --- FFmpeg: only what the kiosk plays; zlib linked in statically ------------
mkdir -p "$work/zlib-static"
cp "/usr/$host/lib/libz.a" "$work/zlib-static/"
ffmpeg_build="$work/b-ffmpeg"
mkdir -p "$ffmpeg_build"
(
  cd "$ffmpeg_build"
  "$(srcdir ffmpeg)/configure" --prefix="$prefix" \
    --enable-cross-compile --target-os=mingw32 --arch=x86_64 --cross-prefix="$host-" --cc="$host-gcc-win32" \
    --enable-shared --disable-static --disable-programs --disable-doc --disable-debug \
    --disable-autodetect --enable-w32threads --enable-zlib \
    --extra-ldflags="-L$work/zlib-static -static-libgcc" \
    --disable-everything --disable-network --disable-avdevice --disable-avfilter --disable-postproc \
    --enable-avcodec --enable-avformat --enable-avutil --enable-swscale --enable-swresample \
    --enable-protocol=file \
    --enable-demuxer=mov,matroska,avi \
    --enable-decoder=h264,hevc,vp8,vp9,mpeg4,mpeg1video,mpeg2video,mjpeg \
    --enable-decoder=aac,aac_latm,mp3,mp3float,mp2,opus,vorbis,flac,ac3,eac3,alac,'pcm_*' \
    --enable-decoder=subrip,srt,ass,ssa,movtext,webvtt \
    --enable-parser=h264,hevc,vp8,vp9,mpeg4video,mpegvideo,mjpeg,aac,aac_latm,mpegaudio,opus,vorbis,flac,ac3 \
    >"$ffmpeg_build.configure.log" 2>&1 || { tail -30 "$ffmpeg_build.configure.log" >&2; exit 1; }
  make -j"$jobs" >"$ffmpeg_build.build.log" 2>&1 || { tail -50 "$ffmpeg_build.build.log" >&2; exit 1; }
  make install >/dev/null 2>&1
)
log "FFmpeg done after $((SECONDS - started)) s"

# Nothing we ship may need the winpthread or libgcc DLLs.
for dll in "$prefix"/bin/*.dll; do
  if "$host-objdump" -p "$dll" | grep -iE 'DLL Name: (libwinpthread|libgcc|libstdc)' >&2; then
    log "$dll imports a MinGW runtime DLL"; exit 1
  fi
done

echo "$key_text" >"$prefix/versions.txt"
touch "$prefix/.complete"
cd "$cache_root"
rm -rf "$work"
# Older keys are dead weight: keep only this one.
find "$cache_root" -maxdepth 1 -name 'deps-*' ! -name "deps-$key" -exec rm -rf {} +
log "done in $((SECONDS - started)) s"
echo "$prefix"
