#!/usr/bin/env bash
# Builds the Windows kiosk (scripts/build-windows.sh) and tests it under Wine:
# the core's unit tests, then the kiosk end to end under Xvfb, driven by the
# same harness as the Linux end-to-end tests, then the zip and the installer.
#   scripts/test-windows.sh           build, then test
#   scripts/test-windows.sh --built   test what scripts/build-windows.sh built
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [ "${1:-}" != --built ]; then
  started=$SECONDS
  "$root/scripts/build-windows.sh"
  echo "windows: built and packaged in $((SECONDS - started)) s"
fi

# A fresh prefix each run: creating one takes seconds, caching it 700 MB.
export WINEPREFIX="$root/build-windows/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
wine wineboot --init >/dev/null 2>&1
# wineboot's server lingers a few seconds, and "-p" fails (2) while one runs.
wineserver -w
# One server for every run: each start then costs under half a second. Its
# output goes nowhere, or it would hold this script's pipes open.
wineserver -p >/dev/null 2>&1 </dev/null
# Start the prefix's services now, with no output: started by the first test
# instead, they would keep that test's pipes open, and ctest would wait on it
# until its timeout although it passed. No display here: they are stopped
# again before the kiosk's own tests (below).
wine wineboot >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

tests_started=$SECONDS
ctest --test-dir build-windows --output-on-failure -j"$(nproc)" -L unit
echo "windows: unit tests under Wine in $((SECONDS - tests_started)) s"

# The group that shows the Windows kiosk does what the Linux one does: both
# files on first start, the idle screen, a tag playing picture and sound,
# admin assignment, a saved setting, a setting that cannot be saved, Ctrl+Q,
# a broken config.json (and its message box), both files saved with a
# byte-order mark, a second kiosk in the same folder refused, --help and a
# mistyped option in boxes, the log where the working folder cannot be
# written, the update check over HTTPS with the browser opened, mapping.json
# changed by another program while it runs (the folder watcher), colour bars
# in each matrix, range and depth and HDR10 and HLG patches shown both ways
# (BGRA from the decoder, and YUV planes through the shader), as are pictures
# whose width is no multiple of 16, to their last column, an interlaced clip
# deinterlaced, AV1 and ProRes played, a codec the build lacks named in the
# log, the picture drawn again when a window over it goes, the media check
# of the video folder on and off, exhibit.json's volume with its ceiling and a
# change of it gliding, its output chosen by name through WASAPI on a private
# PulseAudio server, play-next and a loop point without a black frame, and
# last WM_CLOSE while playing and with a dialog open (a clean quit, as the
# installer closes
# the kiosk) and the end of the session (which ends Wine's services as well).
# Wine starts a program in about a second: longer deadlines.
# The services started above have no display, and a window the kiosk opens
# then fails: let its first start bring them up under the test's display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wineserver -p >/dev/null 2>&1 </dev/null

e2e_started=$SECONDS
(
  cd tests/e2e
  export TESSIVO_BIN="$root/build-windows/tessivo.exe" TESSIVO_RUNNER="$root/scripts/wine-run.sh" \
    TESSIVO_UPDATE_BIN="$root/build-windows/tessivo_update_e2e.exe" TESSIVO_UPDATE_HOST=localhost \
    TESSIVO_UPDATE_PORT="$(sed -n 's/^TESSIVO_WINDOWS_UPDATE_PORT:STRING=//p' "$root/build-windows/CMakeCache.txt")" \
    TESSIVO_UPDATE_CA="$root/build-windows/update-e2e/ca.pem" \
    TESSIVO_VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-windows/CMakeCache.txt")" \
    TESSIVO_UPDATE_TRUST="$root/scripts/wine-run.sh $root/build-windows/add_root_certificate.exe" \
    TESSIVO_CLOSE_WINDOW="$root/scripts/wine-run.sh $root/build-windows/close_window.exe" \
    TESSIVO_END_SESSION="$root/scripts/wine-run.sh wineboot --end-session" \
    TESSIVO_E2E_DEADLINE=90 PYTHONDONTWRITEBYTECODE=1
  # The system's Python, with Debian's python3-pil, as CTest uses for the Linux group.
  python="$(command -v /usr/bin/python3 || command -v python3)"
  "$python" -m unittest -v \
    test_startup.FirstStart.test_writes_default_files_logs_banner_and_escape_quits \
    test_startup.FirstStart.test_idle_screen_shows_logo_version_and_fading_notice \
    test_startup.FirstStart.test_ctrl_q_quits \
    test_startup.BrokenFiles.test_invalid_config \
    test_startup.ByteOrderMark \
    test_startup.SecondStart \
    test_startup.WindowsNotices \
    test_playback.Playback.test_tag_plays_fitted_picture_with_its_tone_then_fades_to_logo \
    test_admin.AdminMode.test_assign_during_playback_then_the_tag_plays \
    test_settings.TabsByKeyboard.test_playback_settings_by_keyboard \
    test_settings.ReadOnlyConfig.test_changes_take_effect_without_being_saved \
    test_update_notice.UpdateAvailable.test_notice_on_every_admin_screen_opens_the_download_and_goes_with_the_logo \
    test_file_changes.FileChanges.test_mapping_replaced_by_rename_edited_in_place_and_broken \
    test_file_changes.FileChanges.test_a_settings_folder_deleted_and_made_again_is_taken_up \
    test_picture_colours.PictureColours \
    test_hdr_pictures.HdrPictures \
    test_interlaced_and_codecs \
    test_picture_edges.PictureEdges \
    test_any_screen.UncoveredPicture \
    test_media_check.MediaCheck \
    test_exhibit_sound.ExhibitSound \
    test_attract.AttractLoop.test_hands_over_to_the_tagged_video_and_back_without_black_or_background \
    test_attract.AttractLoop.test_admin_mode_stops_the_loop_and_leaving_it_starts_it_again \
    test_sound_device.SoundDevice \
    test_handovers.Handovers \
    test_stop_requests.WindowCloseRequest
)
echo "windows: end-to-end tests under Wine in $((SECONDS - e2e_started)) s"

# The media matrix: every row whose decoders this build has. The group above
# ended the session and with it Wine's services: they start again under the
# matrix's display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wineserver -p >/dev/null 2>&1 </dev/null
matrix_started=$SECONDS
(
  cd tests/e2e
  export TESSIVO_BIN="$root/build-windows/tessivo.exe" TESSIVO_RUNNER="$root/scripts/wine-run.sh" \
    TESSIVO_E2E_DEADLINE=90 PYTHONDONTWRITEBYTECODE=1 TESSIVO_MATRIX_MISSING="theora ogg"
  python="$(command -v /usr/bin/python3 || command -v python3)"
  "$python" -m unittest -v test_media_matrix
)
echo "windows: media matrix under Wine in $((SECONDS - matrix_started)) s"

package_started=$SECONDS
"$root/tests/package/check_windows_package.sh" "$root"
echo "windows: zip and installer checked under Wine in $((SECONDS - package_started)) s"
