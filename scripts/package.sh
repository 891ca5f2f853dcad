#!/usr/bin/env bash
# Installs what is needed, builds, and makes the Debian package
# build/tessivo_<version>_amd64.deb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$@"  # e.g. -DTESSIVO_WERROR=ON, as the build it packages was configured
cd "$root/build"
cpack -G DEB >/dev/null
ls "$root"/build/tessivo_*_amd64.deb
