#!/usr/bin/env bash
# Cross-builds the Windows kiosk's libraries from Debian's own source packages
# (the same versions as the Linux build's -dev packages) and prints the folder
# that holds all of them on standard output.
#
# Each library is cached on its own, in <cache>/<name>-<key>, where the key is
# its source version, its build recipe below (the text of its build_ function),
# the compilers and the keys of the libraries it is built against. Editing one
# recipe rebuilds that library and those built on it, nothing else; a second
# run with nothing changed builds nothing. The folder printed, deps-<key>, is
# the union of the libraries' folders (hard links).
#
# The deb-src sources come from a private apt state in the cache folder, made
# from this machine's own apt configuration (same URIs and suites); /etc/apt is
# only read.
#
#   scripts/windows-deps.sh            every library, then the folder of all
#   scripts/windows-deps.sh LIB...     only these (and what they are built
#                                      against), e.g. "ffmpeg"; prints nothing
#   scripts/windows-deps.sh --sources DIR LIB...
#                                      copies the Debian source packages of
#                                      these libraries (.dsc and its tarballs,
#                                      the versions built) into DIR; builds nothing
# Runs at once (other worktrees, or a second run for a slow library) share the
# cache: each library is built by one run, the others wait for it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/tessivo/windows"
jobs="$(nproc)"
host=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
log() { echo "windows-deps: $*" >&2; }
sources_to=""
if [ "${1:-}" = --sources ]; then
  sources_to="$2"
  shift 2
fi

# Library -> its Debian source package, the -dev package whose installed
# version names the source version, and the libraries it is built against.
# Listed in build order.
LIBS=(fmt spdlog json cli11 stb gtest sdl2 imgui dav1d ffmpeg ebur128)
declare -A SOURCE=([fmt]=fmtlib [spdlog]=spdlog [json]=nlohmann-json3 [cli11]=cli11 [stb]=libstb
  [gtest]=googletest [sdl2]=libsdl2 [imgui]=imgui [dav1d]=dav1d [ffmpeg]=ffmpeg [ebur128]=libebur128)
declare -A DEV_PACKAGE=([fmt]=libfmt-dev [spdlog]=libspdlog-dev [json]=nlohmann-json3-dev
  [cli11]=libcli11-dev [stb]=libstb-dev [gtest]=libgtest-dev [sdl2]=libsdl2-dev [imgui]=libimgui-dev
  [dav1d]=libdav1d-dev [ffmpeg]=libavcodec-dev [ebur128]=libebur128-dev)
declare -A NEEDS=([spdlog]=fmt [imgui]=sdl2 [ffmpeg]=dav1d)

# --- recipes: each builds from source folder $src into its own prefix $out ----
# Whatever a recipe's text depends on is part of its key; keep helpers that
# recipes share few (cmake_cross, whose text is in every CMake recipe's key).
cmake_cross() {  # cmake_cross [options...]: configure, build and install $src
  local b="$work/build"
  cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DCMAKE_PREFIX_PATH="$inputs" -DTESSIVO_WINDOWS_DEPS="$inputs" "$@" \
    >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; return 1; }
  nice cmake --build "$b" -j"$jobs" >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; return 1; }
  cmake --install "$b" >/dev/null
}
build_fmt() { cmake_cross -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON; }
# fmt as a compiled library, as Debian's own spdlog has it: in header-only
# mode every file that logs compiles fmt's implementation again (15% of the
# kiosk's build time).
build_spdlog() {
  cmake_cross -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_SHARED=OFF \
    -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_INSTALL=ON
}
build_json() { cmake_cross -DJSON_BuildTests=OFF -DJSON_Install=ON; }
build_cli11() { cmake_cross -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF -DCLI11_INSTALL=ON; }
build_stb() { mkdir -p "$out/include/stb" && cp "$src"/stb_*.h "$out/include/stb/"; }
build_gtest() { cmake_cross -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF; }  # no test mocks
# SDL2 is C with its own Windows threads: the win32 compiler, no winpthread.
# Without the parts the kiosk never calls (its 2D renderers, game
# controllers and their HID drivers, haptics, sensors, GLES): their
# functions remain as stubs, so the DLL keeps its whole interface.
build_sdl2() {
  cmake_cross -DCMAKE_C_COMPILER="$host-gcc-win32" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DSDL2_DISABLE_INSTALL=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HIDAPI=OFF -DSDL_HAPTIC=OFF \
    -DSDL_SENSOR=OFF -DSDL_OPENGLES=OFF
}
# Dear ImGui with its SDL2 and OpenGL 3 backends, as Debian ships it.
build_imgui() {
  mkdir -p "$work/obj" "$out/include/imgui/backends" "$out/lib/pkgconfig"
  printf '%s\n' imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
    backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp |
    nice xargs -P"$jobs" -I{} sh -c '"$0" -O2 -std=c++11 -I"$1" -I"$2/include/SDL2" -c "$1/{}" -o "$3/$(basename {} .cpp).o"' \
      "$host-g++-posix" "$src" "$inputs" "$work/obj"
  "$host-ar" rcs "$out/lib/libimgui.a" "$work/obj"/*.o
  cp "$src"/im*.h "$out/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3*.h "$out/include/imgui/backends/"
  # pcfiledir: the file stays right wherever the folder is linked to.
  cat >"$out/lib/pkgconfig/imgui.pc" <<'EOF'
prefix=${pcfiledir}/../..
Name: imgui
Description: Dear ImGui with the SDL2 and OpenGL 3 backends
Version: 1.86
Cflags: -I${prefix}/include/imgui
Libs: -L${prefix}/lib -limgui
EOF
}
# dav1d (BSD-2), the AV1 decoder, as a static library linked into avcodec's
# DLL; C with its own Windows threads, its assembly built by nasm.
build_dav1d() {
  printf '%s\n' "[binaries]" "c = '$host-gcc-win32'" "ar = '$host-ar'" "strip = '$host-strip'" \
    "windres = '$host-windres'" "nasm = 'nasm'" "[host_machine]" "system = 'windows'" \
    "cpu_family = 'x86_64'" "cpu = 'x86_64'" "endian = 'little'" >"$work/cross.ini"
  meson setup "$work/build" "$src" --cross-file "$work/cross.ini" --prefix="$out" --libdir=lib \
    --buildtype=release -Ddefault_library=static -Denable_tools=false -Denable_tests=false \
    -Denable_examples=false -Denable_docs=false >"$work/configure.log" 2>&1 ||
    { tail -n 30 "$work/configure.log" >&2; return 1; }
  nice ninja -C "$work/build" -j"$jobs" >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; return 1; }
  ninja -C "$work/build" install >/dev/null
  # pcfiledir: the file stays right wherever the folder is linked to.
  sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$out/lib/pkgconfig/dav1d.pc"
}
# FFmpeg with only what the kiosk plays (LGPL, six DLLs); C with its own
# w32threads; zlib and dav1d linked in statically (ld prefers libz.dll.a in
# the same folder). libavfilter holds only what the deinterlacer's graph uses.
build_ffmpeg() {
  mkdir -p "$work/zlib-static" "$work/build"
  cp "/usr/$host/lib/libz.a" "$work/zlib-static/"
  (
    cd "$work/build"
    PKG_CONFIG_LIBDIR="$inputs/lib/pkgconfig" PKG_CONFIG_PATH="" "$src/configure" --prefix="$out" \
      --enable-cross-compile --target-os=mingw32 --arch=x86_64 --cross-prefix="$host-" --cc="$host-gcc-win32" \
      --enable-shared --disable-static --disable-programs --disable-doc --disable-debug \
      --disable-autodetect --enable-w32threads --enable-zlib \
      --pkg-config=pkg-config --pkg-config-flags=--static --enable-libdav1d \
      --extra-ldflags="-L$work/zlib-static -static-libgcc" \
      --disable-everything --disable-network --disable-avdevice --disable-postproc \
      --enable-avcodec --enable-avformat --enable-avutil --enable-swscale --enable-swresample \
      --enable-avfilter --enable-filter=bwdif,buffer,buffersink,format \
      --enable-protocol=file \
      --enable-demuxer=mov,matroska,avi,mpegts,dv \
      --enable-decoder=h264,hevc,vp8,vp9,mpeg4,mpeg1video,mpeg2video,mjpeg,libdav1d,prores,dvvideo,dnxhd \
      --enable-decoder=aac,aac_latm,mp3,mp3float,mp2,opus,vorbis,flac,ac3,eac3,alac,'pcm_*' \
      --enable-decoder=subrip,srt,ass,ssa,movtext,webvtt,pgssub,dvdsub,dvbsub \
      --enable-parser=h264,hevc,vp8,vp9,av1,mpeg4video,mpegvideo,mjpeg,aac,aac_latm,mpegaudio,opus,vorbis,flac,ac3 \
      >"$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log" >&2; exit 1; }
    # avcodec_configuration() would carry this machine's cache folder into every DLL.
    sed -i "/^#define FFMPEG_CONFIGURATION /s|$cache_root/||g" config.h
    nice make -j"$jobs" >"$work/build.log" 2>&1 || { tail -n 50 "$work/build.log" >&2; exit 1; }
    make install >/dev/null 2>&1
  )
}

# libebur128 (MIT), the loudness meter, as a static library linked into the
# decoder; MinGW has no <sys/queue.h>, so its bundled copy.
build_ebur128() {
  cmake_cross -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DENABLE_INTERNAL_QUEUE_H=ON
  sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$out/lib/pkgconfig/libebur128.pc"
}

# --- keys ------------------------------------------------------------------------
declare -A VERSION KEY
for lib in "${LIBS[@]}"; do
  line="$(dpkg-query -W -f='${source:Package} ${source:Version}' "${DEV_PACKAGE[$lib]}")"
  [ "${line%% *}" = "${SOURCE[$lib]}" ] ||
    { log "${DEV_PACKAGE[$lib]} comes from ${line%% *}, not ${SOURCE[$lib]}"; exit 1; }
  VERSION[$lib]="${line#* }"
done
compilers="$("$host-gcc-posix" -dumpfullversion; dpkg-query -W -f='${Version}\n' mingw-w64-x86-64-dev)"
toolchain_hash="$(sha256sum "$toolchain" | cut -d' ' -f1)"
for lib in "${LIBS[@]}"; do
  recipe="$(declare -f "build_$lib")"
  text="${SOURCE[$lib]}=${VERSION[$lib]}
$compilers
$recipe"
  if [[ "$recipe" == *cmake_cross* ]]; then
    text+="
$(declare -f cmake_cross)
$toolchain_hash
$(dpkg-query -W -f='${Version}' cmake)"
  fi
  if [ "$lib" = ffmpeg ]; then
    text+="
$(dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev nasm)"
  fi
  for need in ${NEEDS[$lib]:-}; do text+="
$need-${KEY[$need]}"; done
  KEY[$lib]="$(echo "$text" | sha256sum | cut -c1-16)"
done
all_key="$(for lib in "${LIBS[@]}"; do echo "$lib-${KEY[$lib]}"; done | sha256sum | cut -c1-16)"
prefix="$cache_root/deps-$all_key"
if [ $# = 0 ] && [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
wanted=("$@")
if [ $# = 0 ]; then
  wanted=("${LIBS[@]}")
fi
declare -A WANTED
add_wanted() { WANTED[$1]=1; local need; for need in ${NEEDS[$1]:-}; do add_wanted "$need"; done; }
for lib in "${wanted[@]}"; do
  [ -n "${SOURCE[$lib]:-}" ] || { log "no library named $lib (known: ${LIBS[*]})"; exit 1; }
  add_wanted "$lib"
done
mkdir -p "$cache_root"
started=$SECONDS

# --- private apt state: the machine's own archives, as deb-src ------------------
apt_ready=0
APT=()
apt_prepare() {
  [ "$apt_ready" = 1 ] && return 0
  local apt_dir="$cache_root/apt"
  rm -rf "$apt_dir/sources.list.d"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
  fi
  local f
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
  "${APT[@]}" update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; return 1; }
  apt_ready=1
}
# One run at a time writes the private apt state.
apt_source() {  # apt_source FOLDER [--download-only] PACKAGE=VERSION
  {
    flock 8
    apt_prepare && (cd "$1" && "${APT[@]}" source "${@:2}")
  } 8>"$cache_root/apt.lock"
}

# --- the source packages alone (the corresponding source shipped beside the installer)
if [ -n "$sources_to" ]; then
  mkdir -p "$sources_to" "$cache_root/sources"
  for lib in "$@"; do
    fetched="$cache_root/sources/${SOURCE[$lib]}_${VERSION[$lib]}"
    exec {lock}>"$fetched.lock"
    flock "$lock"
    if [ ! -f "$fetched/.complete" ]; then
      rm -rf "$fetched"
      mkdir -p "$fetched"
      apt_source "$fetched" --download-only "${SOURCE[$lib]}=${VERSION[$lib]}" >"$fetched.log" 2>&1 ||
        { cat "$fetched.log" >&2; exit 1; }
      touch "$fetched/.complete"
    fi
    exec {lock}>&-
    cp "$fetched"/* "$sources_to/"
  done
  exit 0
fi

# --- each library not cached yet ---------------------------------------------------
for lib in "${LIBS[@]}"; do
  [ -n "${WANTED[$lib]:-}" ] || continue
  out="$cache_root/$lib-${KEY[$lib]}"
  [ -f "$out/.complete" ] && continue
  exec {lock}>"$out.lock"
  flock "$lock"
  if [ -f "$out/.complete" ]; then  # built by a run we waited for
    exec {lock}>&-
    continue
  fi
  log "building $lib ${VERSION[$lib]} into $out"
  lib_started=$SECONDS
  work="$cache_root/work-$lib-${KEY[$lib]}"
  rm -rf "$work" "$out"
  mkdir -p "$work/source" "$out"
  apt_source "$work/source" "${SOURCE[$lib]}=${VERSION[$lib]}" >"$work/source.log" 2>&1 ||
    { cat "$work/source.log" >&2; exit 1; }
  src="$(find "$work/source" -mindepth 1 -maxdepth 1 -type d | head -n1)"
  # The libraries this one is built against, linked together in one folder.
  inputs="$work/inputs"
  mkdir -p "$inputs"
  for need in ${NEEDS[$lib]:-}; do cp -al "$cache_root/$need-${KEY[$need]}/." "$inputs/"; done
  "build_$lib"
  rm -rf "$work"
  touch "$out/.complete"
  exec {lock}>&-
  log "$lib done in $((SECONDS - lib_started)) s"
done
[ $# = 0 ] || exit 0

# Nothing we ship may need the winpthread or libgcc DLLs.
for dll in "$cache_root/sdl2-${KEY[sdl2]}"/bin/*.dll "$cache_root/ffmpeg-${KEY[ffmpeg]}"/bin/*.dll; do
  if "$host-objdump" -p "$dll" | grep -iE 'DLL Name: (libwinpthread|libgcc|libstdc)' >&2; then
    log "$dll imports a MinGW runtime DLL"; exit 1
  fi
done

exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.complete" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  for lib in "${LIBS[@]}"; do
    cp -al "$cache_root/$lib-${KEY[$lib]}/." "$prefix/"
    echo "$lib ${SOURCE[$lib]}=${VERSION[$lib]} ${KEY[$lib]}" >>"$prefix/versions.txt"
  done
  rm -f "$prefix/.complete"
  touch "$prefix/.complete"
fi
log "ready in $((SECONDS - started)) s: $prefix"
echo "$prefix"
