#!/usr/bin/env bash
# Checks the Debian package the way a kiosk PC gets it: lintian and the
# licences in its copyright file; then, as root
# (as in CI), dpkg -i, the installed --help and man page, the user service and
# the X session entry, and the installed kiosk's idle screen under Xvfb.
#   tests/package/check_package.sh build/tessivo_<version>_amd64.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deb="$(realpath "$1")"

lintian --fail-on error --tag-display-limit 0 "$deb"

# The copyright file gives in full each licence of what is compiled or embedded
# in the kiosk (Debian's common-licenses holds none of them), and every
# common-licenses text it names exists.
copyright="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tessivo/copyright)"
for text in "SIL OPEN FONT LICENSE Version 1.1" "OTHER DEALINGS IN THE FONT SOFTWARE." \
  "Bitstream Vera is a trademark of Bitstream, Inc." "contact: fonts at gnome dot" \
  "The above copyright notice and this permission notice shall be included" \
  "Neither the name of the University nor the names of its contributors" \
  "This is free and unencumbered software released into the public domain."; do
  grep -qF "$text" <<<"$copyright" || { echo "check_package: the copyright file lacks \"$text\"" >&2; exit 1; }
done
for named in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+-]' <<<"$copyright" | sort -u); do
  [ -f "$named" ] || { echo "check_package: the copyright file names $named, which Debian does not have" >&2; exit 1; }
done

if [ "$(id -u)" -ne 0 ]; then
  echo "check_package: not root, so the package is not installed and run"
  exit 0
fi
# Leave a machine that had no kiosk installed without one.
if ! dpkg-query -W -f='${Status}' tessivo 2>/dev/null | grep -q "install ok installed"; then
  trap 'dpkg --purge tessivo >/dev/null' EXIT
fi
dpkg -i "$deb" >/dev/null

/usr/bin/tessivo --help | grep -q "RFID Video Kiosk - plays videos when tagged objects are placed on reader"
readlink -f /usr/bin/tessivo | grep -qx /usr/lib/tessivo/tessivo
man -w tessivo >/dev/null
zcat /usr/share/man/man1/tessivo.1.gz | grep -q "reader.*<DEVICE>"

runtime="$(mktemp -d)"
XDG_RUNTIME_DIR="$runtime" systemd-analyze --user verify /usr/lib/systemd/user/tessivo.service
rm -rf "$runtime"
desktop-file-validate /usr/share/xsessions/tessivo.desktop
sh -n /usr/bin/tessivo-session

TESSIVO_BIN=/usr/bin/tessivo PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/tests/package/installed_idle_screen.py"
echo "check_package: $(basename "$deb") passed"
