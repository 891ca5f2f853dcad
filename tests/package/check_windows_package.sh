#!/usr/bin/env bash
# Checks what scripts/package-windows.sh made, the way a kiosk PC gets it:
# - the zip holds the executable, exactly the DLLs it imports, the README and
#   the licences: every licence text the copyright files name, the fonts';
#   the source zip holds complete Debian source packages and the recipe;
# - the executable and the installer carry Tessivo's own version block and
#   icon (no winpthreads block), the executable its manifest;
# - under Wine, on a display of its own: the silent installer installs for all
#   users with the Start menu entries (and the start-with-Windows entry when
#   asked for); the installed kiosk shows --help in a box; an update over a
#   running kiosk closes it cleanly, replaces the files and starts it again,
#   silently and page by page; a file that cannot be replaced fails the
#   update; a drive's root or a folder holding other files is refused; the
#   uninstaller removes all of it but the data and the operator's own files.
#   tests/package/check_windows_package.sh <source folder>
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
version="$(sed -n 's/^project(tessivo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
zip="$root/dist/tessivo-$version-windows-x64.zip"
setup="$root/dist/tessivo-$version-setup.exe"
source_zip="$root/dist/tessivo-$version-windows-source.zip"
fail() { echo "check_windows_package: $*" >&2; exit 1; }
scratch="$(mktemp -d)"

listing="$(unzip -Z1 "$zip")"
for f in tessivo.exe README.txt SDL2.dll licenses/README.txt; do
  grep -qx "tessivo-$version/$f" <<<"$listing" || fail "$f missing from the zip"
done
# Every DLL the executable imports that Windows does not bring is in the zip.
for dll in $(x86_64-w64-mingw32-objdump -p "$root/build-windows/tessivo.exe" | sed -n 's/^\s*DLL Name: //p'); do
  case "$dll" in
    SDL2.dll | av*.dll | sw*.dll) grep -qx "tessivo-$version/$dll" <<<"$listing" || fail "$dll missing from the zip" ;;
    lib*.dll) fail "tessivo.exe imports the MinGW runtime $dll" ;;
  esac
done

# --- identity: version block, icon, manifest -------------------------------------
resources() { x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null; }
check_identity() {  # check_identity FILE: Tessivo's version block and icon, nobody else's
  local rc
  rc="$(resources "$1")"
  [ "$(grep -c ' VERSIONINFO' <<<"$rc")" = 1 ] || fail "$(basename "$1"): not exactly one version block"
  grep -q 'VALUE "ProductName", "Tessivo"' <<<"$rc" || fail "$(basename "$1"): product name"
  grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$rc" || fail "$(basename "$1"): product version"
  grep -q "FILEVERSION ${version//./, }, 0" <<<"$rc" || fail "$(basename "$1"): numeric file version"
  if grep -qiE 'WinThreads|MingW-W64' <<<"$rc"; then fail "$(basename "$1"): a foreign version block"; fi
  grep -q 'RT_GROUP_ICON' <<<"$rc" || fail "$(basename "$1"): no icon"
}
unzip -q "$zip" -d "$scratch/zip"
stage="$scratch/zip/tessivo-$version"
# Nothing of the build machine's folders in what is shipped (FFmpeg's
# configuration string once carried the library cache's path).
for f in "$stage"/*.dll; do
  if strings "$f" | grep -q '/\.cache/'; then fail "$(basename "$f") names the build machine's cache folder"; fi
done
check_identity "$stage/tessivo.exe"
check_identity "$setup"
manifest="$(resources "$stage/tessivo.exe" | sed -n '/RT_MANIFEST/,/^END/p')"
for want in '<dpiAwareness[^>]*>PerMonitorV2<' '<longPathAware[^>]*>true<' \
  'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' '<activeCodePage[^>]*>UTF-8<' \
  "assemblyIdentity[^>]*version=\"\"$version.0\"\""; do
  grep -q "$want" <<<"$manifest" || fail "the manifest lacks $want"
done

# --- licences and source -----------------------------------------------------------
licenses="$stage/licenses"
for f in libavcodec59 libdav1d6 libsdl2-2.0-0 libz-mingw-w64-dev mingw-w64-x86-64-dev gcc-mingw-w64-base libimgui-dev \
  libspdlog-dev libfmt-dev nlohmann-json3-dev libcli11-dev libstb-dev libebur128-dev; do
  [ -s "$licenses/$f.txt" ] || fail "no licence file for $f"
done
grep -q "mingw-w64-libraries/winpthreads" "$licenses/mingw-w64-x86-64-dev.txt" || fail "no winpthreads notice"
grep -q "SIL OPEN FONT LICENSE Version 1.1" "$licenses/font-JetBrainsMono-OFL-1.1.txt" &&
  grep -q "OTHER DEALINGS IN THE FONT SOFTWARE" "$licenses/font-JetBrainsMono-OFL-1.1.txt" || fail "JetBrains Mono's OFL"
grep -q "Bitstream Vera" "$licenses/font-DejaVuSans-bitstream-vera.txt" || fail "DejaVu's licence"
# Each licence named by its Debian path is there, in full.
for named in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+-]' "$licenses"/*.txt | sort -u); do
  cmp -s "$named" "$licenses/common-licenses/$(basename "$named").txt" ||
    fail "the full text of $(basename "$named") is not shipped"
done
grep -q "written offer\|will also send that source" "$stage/README.txt" || fail "no written offer in README.txt"
unzip -q "$source_zip" -d "$scratch/source"
source="$scratch/source/tessivo-$version-windows-source"
for f in recipe/scripts/windows-deps.sh recipe/cmake/mingw-w64-x86_64.cmake recipe/versions.txt README.txt; do
  [ -s "$source/$f" ] || fail "the source zip lacks $f"
done
for pkg in ffmpeg libsdl2; do
  dsc="$(ls "$source/debian-source-packages/${pkg}_"*.dsc 2>/dev/null)" || fail "no $pkg source package"
  built="$(sed -n "s/^[a-z0-9]* $pkg=\([^ ]*\) .*/\1/p" "$source/recipe/versions.txt")"
  [ -n "$built" ] && grep -Fqx "Version: $built" "$dsc" || fail "$pkg's source package is not the version built ($built)"
  # Every file the .dsc lists, with its checksum.
  (cd "$source/debian-source-packages" &&
    sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)/\1  \2/p' "$dsc" | sha256sum -c --quiet) ||
    fail "$pkg's source package is incomplete"
done

# --- under Wine -----------------------------------------------------------------------
# A prefix of its own, its own server, and a display for the boxes and the kiosk.
export WINEPREFIX="$root/build-windows/wine-package" WINEDEBUG=-all LANG=C.UTF-8 SDL_AUDIODRIVER=dummy
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no menu entries on this machine
rm -rf "$WINEPREFIX"
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$scratch"
}
trap cleanup EXIT
for n in $(seq 400 600); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
Xvfb ":$n" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
deadline=90
wait_for() {  # wait_for WHAT COMMAND...: polls COMMAND until it succeeds
  local what="$1" started=$SECONDS
  shift
  until "$@"; do
    ((SECONDS - started < deadline)) || fail "timed out waiting for $what"
    sleep 0.3
  done
}
wait_for "the display" test -e "/tmp/.X11-unix/X$n"
wine wineboot --init >/dev/null 2>&1
c="$WINEPREFIX/drive_c"
programs="$c/ProgramData/Microsoft/Windows/Start Menu/Programs"
installed="$c/Program Files/Tessivo"
data="$c/ProgramData/Tessivo"
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
press_return_on() {  # press_return_on TITLE-PATTERN: true once it was pressed
  local w
  w="$(window "$1")"
  [ -n "$w" ] && xdotool windowfocus --sync "$w" key Return 2>/dev/null
}
# The installed kiosk, started as its Start menu entry does; its exit status
# lands in $scratch/kiosk.status.
start_kiosk() {
  rm -f "$scratch/kiosk.status"
  (cd "$data" && { wine "$installed/tessivo.exe" --mock >/dev/null 2>&1; echo $? >"$scratch/kiosk.status"; }) &
}
kiosk_started() { [ "$(grep -c "Tessivo v.* initialized" "$data/tessivo.log" 2>/dev/null)" = "$1" ]; }
kiosk_running() {  # in this prefix (the installer starts it as C:\...\tessivo.exe)
  local pid
  for pid in $(pgrep -f 'tessivo\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
box_shown() { [ -n "$(window "$1")" ]; }

wine "$setup" /S /AUTOSTART >/dev/null 2>&1 || fail "the silent installation failed"
[ -f "$installed/tessivo.exe" ] || fail "not installed into Program Files"
[ -f "$programs/Tessivo.lnk" ] || fail "no Start menu entry"
[ -f "$programs/Tessivo videos folder.lnk" ] || fail "no Start menu entry for the videos folder"
[ -f "$programs/StartUp/Tessivo.lnk" ] || fail "no start-with-Windows entry although /AUTOSTART was given"
[ -d "$data/videos" ] || fail "no working folder with ./videos"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessivo' /v DisplayVersion 2>/dev/null |
  grep -q "$version" || fail "not listed under installed programs"

# --help: the text in a box (and on standard output), and no log file.
mkdir -p "$c/help"
(cd "$c/help" && wine "$installed/tessivo.exe" --help >"$scratch/help.txt" 2>/dev/null) &
help_run=$!
wait_for "the usage box" press_return_on "^Tessivo usage$"
wait "$help_run" || fail "installed --help ended with status $?"
grep -q "RFID Video Kiosk - plays videos when tagged objects are placed on reader" "$scratch/help.txt" ||
  fail "installed --help"
[ ! -e "$c/help/tessivo.log" ] || fail "--help wrote a log file"

# A silent update over the running kiosk: it quits cleanly (status 0), the
# files are replaced, and it runs again.
start_kiosk
wait_for "the kiosk" kiosk_started 1
echo "left by the old version" >>"$installed/README.txt"
wine "$setup" /S >/dev/null 2>&1 || fail "the silent update over a running kiosk ended with status $?"
[ "$(cat "$scratch/kiosk.status" 2>/dev/null)" = 0 ] || fail "the running kiosk did not quit cleanly for the update"
if grep -q "left by the old version" "$installed/README.txt"; then fail "the update did not replace README.txt"; fi
wait_for "the kiosk started again after the silent update" kiosk_started 2

# The same page by page: Return takes each page's default button (Next,
# Install, Finish); a box about a file in use would not go away.
wine "$setup" >/dev/null 2>&1 &
setup_run=$!
setup_done() { ! kill -0 "$setup_run" 2>/dev/null || { press_return_on "^Tessivo $version Setup" && false; }; }
wait_for "the interactive update" setup_done
wait "$setup_run" || fail "the interactive update over a running kiosk ended with status $?"
wait_for "the kiosk started again after the interactive update" kiosk_started 3

# A file still in use (the exe shows its usage box, which is no kiosk window):
# the update must fail, not report success over old files.
(cd "$c/help" && wine "$installed/tessivo.exe" --help >/dev/null 2>&1) &
help_run=$!
wait_for "the usage box" box_shown "^Tessivo usage$"
status=0
wine "$setup" /S >/dev/null 2>&1 || status=$?
[ "$status" != 0 ] || fail "an update that could not replace tessivo.exe ended with status 0"
wait_for "the usage box to close" press_return_on "^Tessivo usage$"
wait "$help_run" || true
if kiosk_running; then fail "a kiosk runs after the failed update (it was closed for it)"; fi

# The operator's files in the working folder outlive the program.
echo '{}' >"$data/mapping.json"
wine "$installed/uninstall.exe" /S >/dev/null 2>&1
wineserver -w
[ ! -e "$installed" ] || fail "the program folder is left after uninstalling"
[ ! -e "$programs/Tessivo.lnk" ] || fail "the Start menu entry is left after uninstalling"
[ ! -e "$programs/Tessivo videos folder.lnk" ] || fail "the videos folder entry is left after uninstalling"
[ ! -e "$programs/StartUp/Tessivo.lnk" ] || fail "the start-with-Windows entry is left after uninstalling"
if wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessivo' >/dev/null 2>&1; then
  fail "still listed under installed programs"
fi
[ -f "$data/mapping.json" ] || fail "uninstalling removed the operator's files"

# Without /AUTOSTART the start-with-Windows entry is not made.
wine "$setup" /S >/dev/null 2>&1
[ -f "$programs/Tessivo.lnk" ] || fail "no Start menu entry on the second install"
[ ! -e "$programs/StartUp/Tessivo.lnk" ] || fail "start-with-Windows entry made although not asked for"

# A folder of its own: what the operator puts there later stays on uninstalling.
wine "$setup" /S '/D=C:\Kiosk' >/dev/null 2>&1 || fail "installing into a new folder failed"
mkdir -p "$c/Kiosk/Museum videos"
echo video >"$c/Kiosk/Museum videos/exhibit1.mp4"
echo notes >"$c/Kiosk/notes.txt"
wine 'C:\Kiosk\uninstall.exe' /S >/dev/null 2>&1
wineserver -w
[ "$(cd "$c/Kiosk" && find . | sort | tr '\n' ' ')" = ". ./Museum videos ./Museum videos/exhibit1.mp4 ./notes.txt " ] ||
  fail "uninstalling from C:\\Kiosk left or removed the wrong files: $(cd "$c/Kiosk" && find . | tr '\n' ' ')"
# A folder holding other files, and a drive's root, are refused.
for folder in 'C:\Kiosk' 'C:\'; do
  status=0
  wine "$setup" /S "/D=$folder" >/dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "installing into $folder ended with status $status, not refused"
done
[ ! -e "$c/Kiosk/tessivo.exe" ] && [ ! -e "$c/tessivo.exe" ] || fail "a refused folder got the program"
echo "check_windows_package: zip, source, resources, installer and uninstaller of $version are fine"
