#!/usr/bin/env bash
# Installs every Debian 12 package that building, running, testing and benchmarking Tessivo needs.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3 python3-numpy
  libsdl2-dev libimgui-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libavfilter-dev
  nlohmann-json3-dev libspdlog-dev libcli11-dev libcurl4-openssl-dev libstb-dev libgtk-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-jetbrains-mono fonts-dejavu-core fonts-noto-cjk fonttools
  python3-pil python3-xlib xvfb xauth xdotool x11-utils imagemagick ffmpeg mpv xdg-utils openssl time procps
  openbox x11-xserver-utils  # a window manager and xrandr, for the tests of the window on any screen
  heaptrack valgrind clang-tidy clang-format
  prometheus  # its promtool checks the format of the metrics file in the tests
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-win32 mingw-w64-x86-64-dev nasm meson libdav1d-dev libz-mingw-w64-dev
  wine wine64 nsis zip unzip dpkg-dev
  lintian help2man systemd desktop-file-utils
)
missing=()
for p in "${PACKAGES[@]}"; do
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
