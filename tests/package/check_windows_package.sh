#!/usr/bin/env bash
# Checks what scripts/package-windows.sh made, the way a kiosk PC gets it:
# the zip holds the executable, exactly the DLLs it imports and the README;
# the installer, run silently under Wine, installs for all users with a Start
# menu entry (and the start-with-Windows entry when asked for), the installed
# kiosk answers --help, and the uninstaller removes all of it but the data.
#   tests/package/check_windows_package.sh <source folder>
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
version="$(sed -n 's/^project(tessivo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$root/dist/tessivo-$version-windows-x64.zip"
setup="$root/dist/tessivo-$version-setup.exe"
fail() { echo "check_windows_package: $*" >&2; exit 1; }

listing="$(unzip -Z1 "$zip")"
for f in tessivo.exe README.txt SDL2.dll; do
  grep -qx "tessivo-$version/$f" <<<"$listing" || fail "$f missing from the zip"
done
# Every DLL the executable imports that Windows does not bring is in the zip.
for dll in $(x86_64-w64-mingw32-objdump -p "$root/build-windows/tessivo.exe" | sed -n 's/^\s*DLL Name: //p'); do
  case "$dll" in
    SDL2.dll | av*.dll | sw*.dll) grep -qx "tessivo-$version/$dll" <<<"$listing" || fail "$dll missing from the zip" ;;
    lib*.dll) fail "tessivo.exe imports the MinGW runtime $dll" ;;
  esac
done

# A prefix of its own, and its own server, which ends when the last program does.
export WINEPREFIX="$root/build-windows/wine-package" WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no menu entries on this machine
rm -rf "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
wine wineboot --init >/dev/null 2>&1
c="$WINEPREFIX/drive_c"
programs="$c/ProgramData/Microsoft/Windows/Start Menu/Programs"

wine "$setup" /S /AUTOSTART >/dev/null 2>&1
wineserver -w
[ -f "$c/Program Files/Tessivo/tessivo.exe" ] || fail "not installed into Program Files"
[ -f "$programs/Tessivo.lnk" ] || fail "no Start menu entry"
[ -f "$programs/StartUp/Tessivo.lnk" ] || fail "no start-with-Windows entry although /AUTOSTART was given"
[ -d "$c/ProgramData/Tessivo/videos" ] || fail "no working folder with ./videos"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessivo' /v DisplayVersion 2>/dev/null |
  grep -q "$version" || fail "not listed under installed programs"
wine "$c/Program Files/Tessivo/tessivo.exe" --help 2>/dev/null |
  grep -q "RFID Video Kiosk - plays videos when tagged objects are placed on reader" || fail "installed --help"

# The operator's files in the working folder outlive the program.
echo '{}' >"$c/ProgramData/Tessivo/mapping.json"
wine "$c/Program Files/Tessivo/uninstall.exe" /S >/dev/null 2>&1
wineserver -w
[ ! -e "$c/Program Files/Tessivo" ] || fail "the program folder is left after uninstalling"
[ ! -e "$programs/Tessivo.lnk" ] || fail "the Start menu entry is left after uninstalling"
[ ! -e "$programs/StartUp/Tessivo.lnk" ] || fail "the start-with-Windows entry is left after uninstalling"
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessivo' >/dev/null 2>&1; then
  fail "still listed under installed programs"
fi
[ -f "$c/ProgramData/Tessivo/mapping.json" ] || fail "uninstalling removed the operator's files"

# Without /AUTOSTART the start-with-Windows entry is not made.
wine "$setup" /S >/dev/null 2>&1
wineserver -w
[ -f "$programs/Tessivo.lnk" ] || fail "no Start menu entry on the second install"
[ ! -e "$programs/StartUp/Tessivo.lnk" ] || fail "start-with-Windows entry made although not asked for"
echo "check_windows_package: zip and installer of $version are fine"
