#!/usr/bin/env bash
# Installs the Debian 12 packages Tessivo needs:
#   scripts/setup.sh          everything: building, running, the whole test suite and the benchmarks
#   scripts/setup.sh --run    only building and running (scripts/run.sh): 320 of the 790 MB to download
set -euo pipefail
# Building the release preset (the kiosk and its unit tests) and running the kiosk on the demo folder.
RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev libimgui-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev libebur128-dev
  nlohmann-json3-dev libspdlog-dev libcli11-dev libcurl4-openssl-dev libstb-dev libgtk-3-dev
  libgtest-dev libgmock-dev
  fonts-dejavu-core  # the fallback for names the embedded font lacks; the demo clips' titles
  ffmpeg xdg-utils   # the demo clips; the update notice's link
)
# Everything: the above, and what the whole suite, the packages and the benchmarks need.
PACKAGES=(
  "${RUN_PACKAGES[@]}"
  git python3-numpy libbenchmark-dev
  fonts-jetbrains-mono fonts-noto-cjk fonttools
  python3-pil python3-xlib xvfb xauth xdotool x11-utils imagemagick mpv openssl time procps
  openbox x11-xserver-utils  # a window manager and xrandr, for the tests of the window on any screen
  heaptrack valgrind clang-tidy clang-format
  prometheus  # its promtool checks the format of the metrics file in the tests
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-win32 mingw-w64-x86-64-dev nasm meson libdav1d-dev libz-mingw-w64-dev
  wine wine64 nsis zip unzip dpkg-dev
  lintian help2man systemd desktop-file-utils
)
wanted=("${PACKAGES[@]}")
[ "${1:-}" = --run ] && wanted=("${RUN_PACKAGES[@]}")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
  # Only promtool is wanted: a Prometheus server this script installed must
  # not keep listening on port 9090 of a developer's or CI machine.
  if [[ " ${missing[*]} " == *" prometheus "* ]] && command -v systemctl >/dev/null; then
    $SUDO systemctl disable --now prometheus >/dev/null 2>&1 || true
  fi
fi
# A sound server for the tests of the output chosen by name, unpacked into a
# test folder and started privately by them; never installed, so no other
# program on the machine starts talking to it.
if [ "${1:-}" != --run ]; then
  pulse_root="${TESSIVO_PULSEAUDIO_ROOT:-$HOME/.cache/tessivo/pulseaudio}"
  if [ ! -x "$pulse_root/usr/bin/pulseaudio" ]; then
    debs="$(mktemp -d)"
    (cd "$debs" && apt-get download -qq pulseaudio pulseaudio-utils libspeexdsp1 libtdb1 libwrap0 2>/dev/null)
    mkdir -p "$pulse_root"
    for deb in "$debs"/*.deb; do dpkg -x "$deb" "$pulse_root"; done
    rm -rf "$debs"
  fi
fi
