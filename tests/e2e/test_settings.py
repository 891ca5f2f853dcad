"""The Settings tabs driven like an operator would: the keyboard on every tab,
the system's file and folder dialogs, the playlist arrows with the pointer, and
a config.json that cannot be written."""

import json
import os
import stat
import subprocess

import numpy as np
from PIL import Image

from kiosk import KioskTestCase, wait_until

SETTINGS_BLUE = (0, 120, 220)      # current tab, selected buttons
HIGHLIGHT_FILL = (50, 50, 70)      # the highlighted tab while the tab bar has the keyboard
ARROW_ENABLED = (38, 72, 118)      # the toolkit's button over the panel
ARROW_ENABLED_ODD = (41, 75, 123)  # ... over the fill of odd playlist entries
ARROW_DISABLED = (31, 51, 83)
ARROW_DISABLED_ODD = (35, 55, 89)
STATUS_GREEN = (0, 255, 0)
SLIDER_GRAB = (61, 133, 224)       # the toolkit's slider handle
CONTENT_LEFT = 960                 # the tab content starts right of the tab bar


# ----- screen reading ---------------------------------------------------------------

def blobs(img, colors, box, tol=3, min_pixels=40):
    """Bounding boxes (x0, y0, x1, y1, color) of connected areas of one of
    `colors` inside `box`, sorted top to bottom, then left to right."""
    x0, y0, x1, y1 = box
    pixels = np.asarray(img, dtype=np.int16)[y0:y1, x0:x1]
    found = []
    for color in colors:
        mask = (np.abs(pixels - np.array(color)) <= tol).all(axis=2)
        seen = np.zeros_like(mask)
        for y, x in zip(*np.nonzero(mask)):
            if seen[y, x]:
                continue
            stack, points = [(y, x)], []
            seen[y, x] = True
            while stack:
                cy, cx = stack.pop()
                points.append((cy, cx))
                for ny, nx in ((cy + 1, cx), (cy - 1, cx), (cy, cx + 1), (cy, cx - 1)):
                    if 0 <= ny < mask.shape[0] and 0 <= nx < mask.shape[1] and mask[ny, nx] and not seen[ny, nx]:
                        seen[ny, nx] = True
                        stack.append((ny, nx))
            if len(points) >= min_pixels:
                ys = [p[0] for p in points]
                xs = [p[1] for p in points]
                found.append((x0 + min(xs), y0 + min(ys), x0 + max(xs) + 1, y0 + max(ys) + 1, color))
    return sorted(found, key=lambda b: (b[1] // 10, b[0]))


def centre(b):
    return (b[0] + b[2]) // 2, (b[1] + b[3]) // 2


def playlist_arrows(img):
    """Per playlist entry, its (up, down) arrow buttons, top to bottom."""
    colors = [ARROW_ENABLED, ARROW_ENABLED_ODD, ARROW_DISABLED, ARROW_DISABLED_ODD]
    small = [b for b in blobs(img, colors, (CONTENT_LEFT, 300, 1400, 1000))
             if b[2] - b[0] < 60]
    return [tuple(small[i:i + 2]) for i in range(0, len(small) - 1, 2)]


def reset_order_button(img):
    wide = [b for b in blobs(img, [ARROW_ENABLED], (CONTENT_LEFT, 300, 1600, 600)) if b[2] - b[0] >= 100]
    return wide[0] if wide else None


def count_color(img, color, box, tol=30):
    x0, y0, x1, y1 = box
    pixels = np.asarray(img, dtype=np.int16)[y0:y1, x0:x1]
    return int((np.abs(pixels - np.array(color)) <= tol).all(axis=2).sum())


def shows_status(img):
    """The green settings status line under the title (its thin glyph strokes)."""
    return count_color(img, STATUS_GREEN, (500, 90, 1420, 180)) > 100


def current_tab_marker(img):
    """Centre x of the blue current-tab button on the tab bar: a tab is open."""
    found = blobs(img, [SETTINGS_BLUE], (0, 130, CONTENT_LEFT - 10, 260), min_pixels=400)
    return centre(found[0])[0] if found else None


def tab_bar_focused(img):
    return bool(blobs(img, [HIGHLIGHT_FILL], (0, 130, CONTENT_LEFT - 10, 260), tol=2, min_pixels=400))


def selected_button_left(img, y0, y1):
    """Left edge of the blue (selected) button in a band of the tab content."""
    found = blobs(img, [SETTINGS_BLUE], (CONTENT_LEFT, y0, 1900, y1), min_pixels=200)
    return found[0][0] if found else None


# ----- driving ------------------------------------------------------------------------
# The kiosk reads all keys of one frame against the state the frame began
# with, and a frame holding Escape drops its other keys: so every key that
# changes where the keyboard works is sent alone and its effect awaited.

class SettingsCase(KioskTestCase):
    VIDEOS = ()

    def start(self, *args):
        k = self.kiosk
        for name in self.VIDEOS:
            k.write(f"videos/{name}", "")
        k.start("--windowed", *args)
        # Taken before any dialog exists: GTK's windows may share the title.
        self.kiosk_window = k.window_id()
        self.focus_kiosk()
        return k

    def focus_kiosk(self):
        self.kiosk.xdotool("windowfocus", "--sync", self.kiosk_window, check=False)

    def open_settings(self):
        """Admin mode, then Tab twice: the Settings tab bar with Videos highlighted."""
        k = self.kiosk
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        k.keys("Tab", "Tab")
        return k.wait_for_screen(tab_bar_focused, what="Settings tab bar")

    def enter_highlighted_tab(self, *moves):
        """From the tab bar: move the highlight, Enter, and wait until the tab is open."""
        self.kiosk.keys(*moves, "Return")
        return self.kiosk.wait_for_screen(lambda i: current_tab_marker(i) is not None, what="tab open")

    def back_to_tab_bar(self):
        self.kiosk.keys("Escape")
        return self.kiosk.wait_for_screen(tab_bar_focused, what="back on the tab bar")

    def open_tab(self, index):
        self.open_settings()
        return self.enter_highlighted_tab(*(["Right"] * index))

    def other_windows(self):
        """Visible windows besides the kiosk's: the system's dialogs."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=self.kiosk.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        return [w for w in out if w != self.kiosk_window]

    def config(self):
        try:
            return json.loads(self.kiosk.read("config.json"))
        except (ValueError, FileNotFoundError):
            return None  # caught in the middle of a rewrite

    def wait_config(self, predicate, what):
        return wait_until(lambda: (c := self.config()) is not None and predicate(c) and c, what=what)


class TabsByKeyboard(SettingsCase):
    VIDEOS = ("a.mp4", "b.mp4")

    def test_each_tab_opens_from_the_tab_bar(self):
        self.start()
        self.open_settings()
        markers = []
        for index in range(4):
            if index:
                self.back_to_tab_bar()
            img = self.enter_highlighted_tab(*(["Right"] if index else []))
            markers.append(current_tab_marker(img))
        self.assertEqual(markers, sorted(set(markers)), "each tab further right on the bar")
        # Escape from Advanced, then Right wraps the highlight to Videos.
        self.back_to_tab_bar()
        self.assertEqual(current_tab_marker(self.enter_highlighted_tab("Right")), markers[0])

    def test_playback_settings_by_keyboard(self):
        k = self.start()
        self.open_tab(2)
        k.keys("Right", "Return")
        self.wait_config(lambda c: c["playback"]["scale_mode"] == "fill", "scale mode fill")
        k.keys("Down", "Right", "Right", "Return")
        self.wait_config(lambda c: c["playback"]["end_behavior"] == "play_next_video", "play next")
        k.keys("Down", "space")
        self.wait_config(lambda c: c["playback"]["loop_playlist"] is True, "loop playlist on")
        k.keys("Up", "Return")  # the first button of the row: Fade to Logo
        self.wait_config(lambda c: c["playback"]["end_behavior"] == "fade_to_logo", "fade to logo")
        k.keys("Down", "Left")
        self.wait_config(lambda c: c["playback"]["fade_duration_ms"] == 2500, "fade 2500")
        k.keys(*["Right"] * 6)
        self.wait_config(lambda c: c["playback"]["fade_duration_ms"] == 5000, "fade clamped at 5000")
        k.keys("Down", *["Left"] * 4)
        self.wait_config(lambda c: c["playback_cooldown_ms"] == 500, "cooldown clamped at 500")
        c = self.config()
        self.assertEqual((c["playback"]["scale_mode"], c["playback"]["loop_playlist"]), ("fill", True))

    def test_logo_settings_by_keyboard(self):
        k = self.start()
        self.open_tab(1)
        k.keys("Down", "Right", "Return")
        self.wait_config(lambda c: c["logo"]["display_mode"] == "fit", "display mode fit")
        k.keys("Down", "Left")
        self.wait_config(lambda c: abs(c["logo"]["opacity"] - 0.95) < 1e-4, "opacity 0.95")
        k.keys("Up", "Up", "Right", "Return")  # "Reset" without the status line
        self.wait_config(lambda c: c["logo"]["path"] == "", "logo reset")
        self.assertNotIn("Setting logo path to", k.log())
        self.assertFalse(shows_status(k.screenshot()))

    def test_advanced_switches_by_keyboard(self):
        k = self.start()
        self.open_settings()
        self.enter_highlighted_tab("Left")  # the tab bar wraps from Videos to Advanced
        k.keys("Return")
        self.wait_config(lambda c: c["mock_mode"] is True, "mock mode stored")
        k.keys("Down", "Return")
        self.wait_config(lambda c: c["fullscreen"] is False, "fullscreen off")
        k.keys("Down", "space")
        self.wait_config(lambda c: c["admin_code_enabled"] is False, "admin access off")
        # Mock mode from the keyboard is only stored: the keys pressed after it
        # were not logged, as they would be by a reader in mock mode.
        self.assertNotIn("Key pressed", k.log())


class NativeDialogs(SettingsCase):
    VIDEOS = ("a.mp4",)

    def dialog(self):
        """The dialog once it has the keyboard: it is mapped (and visible to
        xdotool) before the kiosk's GTK loop gets to give it the focus, and
        keys typed in between go to the kiosk's window and are dropped."""
        window = wait_until(lambda: (others := self.other_windows()) and others[0], what="dialog window")
        wait_until(lambda: self.kiosk.xdotool("getwindowfocus", check=False).strip() == window,
                   what="dialog has the keyboard")
        return window

    def dialog_closed(self):
        wait_until(lambda: not self.other_windows(), what="dialog closed")

    def type_into_dialog(self, path):
        k = self.kiosk
        self.dialog()
        k.keys("ctrl+l")
        k.xdotool("type", "--delay", "20", str(path))
        k.keys("Return")
        self.dialog_closed()
        self.focus_kiosk()

    def test_logo_file_from_the_dialog(self):
        k = self.start()
        logo = k.dir / "pics" / "brand.png"
        logo.parent.mkdir()
        Image.new("RGB", (64, 32), (200, 30, 30)).save(logo)
        self.open_tab(1)
        k.keys("Return")  # Enter on "Browse..."
        self.type_into_dialog(logo)
        k.wait_for_log(f"Setting logo path to: {logo}")
        self.wait_config(lambda c: c["logo"]["path"] == str(logo), "logo path stored")
        k.wait_for_screen(shows_status, what="\"Logo updated\"")

    def test_video_folder_from_the_dialog(self):
        k = self.start()
        other = k.dir / "other"
        for name in ("x.mp4", "y.mkv"):
            k.write(f"other/{name}", "")
        self.open_tab(0)
        k.keys("Return")  # Enter on the folder row
        self.type_into_dialog(f"{other}/")
        k.wait_for_log(f"Setting video directory to: {other}")
        self.wait_config(lambda c: c["video_directory"] == str(other), "video directory stored")
        img = k.wait_for_screen(lambda i: shows_status(i) and len(playlist_arrows(i)) == 2,
                                what="\"Video directory updated\" and two videos")
        self.assertTrue(shows_status(img))

    def test_escape_cancels_the_dialog(self):
        k = self.start()
        self.open_tab(1)
        before = k.read("config.json")
        k.keys("Return")
        self.dialog()
        k.keys("Escape")
        self.dialog_closed()
        self.focus_kiosk()
        # Still inside the Logo tab on "Browse...": Right, Enter resets the logo.
        k.keys("Right", "Return")
        self.wait_config(lambda c: c["logo"]["path"] == "", "logo reset after the cancelled dialog")
        self.assertNotIn("Setting logo path to", k.log())
        self.assertNotEqual(before, k.read("config.json"))


class PlaylistByPointer(SettingsCase):
    VIDEOS = ("c.mp4", "a.mp4", "b.mp4")

    def test_reorder_with_arrows_and_reset(self):
        k = self.start()
        rows = playlist_arrows(self.open_tab(0))
        (up0, down0), _, (up2, down2) = rows
        self.assertEqual((up0[4], down0[4], up2[4], down2[4]),
                         (ARROW_DISABLED, ARROW_ENABLED, ARROW_ENABLED, ARROW_DISABLED))
        self.assertIsNone(reset_order_button(k.screenshot()))

        k.click(*centre(down0))
        self.wait_config(lambda c: c["playback"]["video_order"] == ["b.mp4", "a.mp4", "c.mp4"], "a moved down")
        img = k.wait_for_screen(lambda i: reset_order_button(i) is not None, what="reset button")
        k.click(*centre(reset_order_button(img)))
        self.wait_config(lambda c: c["playback"]["video_order"] == [], "order reset")

        rows = playlist_arrows(k.wait_for_screen(lambda i: reset_order_button(i) is None, what="no reset button"))
        k.click(*centre(rows[2][0]))
        self.wait_config(lambda c: c["playback"]["video_order"] == ["a.mp4", "c.mp4", "b.mp4"], "c moved up")
        # The order row resets from the keyboard too.
        self.focus_kiosk()
        k.keys("Down", "Return")
        self.wait_config(lambda c: c["playback"]["video_order"] == [], "order reset by Enter")


class SlidersStaySliders(SettingsCase):
    """A Ctrl+click leaves a slider a slider: the click sets the value under the
    pointer. A tag scanned on any row of the Logo and Playback tabs is assigned
    and changes no setting: its Enter presses none of their buttons."""
    VIDEOS = ("a.mp4",)

    def grabs(self, img):
        return blobs(img, [SLIDER_GRAB], (CONTENT_LEFT, 150, 1900, 1000), tol=4, min_pixels=20)

    def scan_presses_nothing(self, tag):
        """Scan a tag on the focused button row: it is assigned and opens no dialog."""
        k = self.kiosk
        mapped = f"Mapping tag {tag} to a.mp4"
        k.tag(tag)
        # A Browse button pressed by the tag's Enter opens its dialog before
        # the tag is assigned.
        wait_until(lambda: mapped in k.log() or self.other_windows(), what="tag assigned or a dialog")
        self.assertEqual(self.other_windows(), [], f"a dialog opened on the scan of {tag}")

    def ctrl_click_then_tag(self, focus_keys, nth, moved, tag):
        """Focus the slider's row, Ctrl+click left of its handle, then scan a tag."""
        k = self.kiosk
        before = self.grabs(k.screenshot())
        k.keys(*focus_keys)
        # The focused row's frame moves the slider by its 2-point margin.
        grabs = k.wait_for_screen(lambda i: len(self.grabs(i)) == len(before) and self.grabs(i) != before,
                                  what="slider row focused")
        grab = self.grabs(grabs)[nth]
        x, y = grab[0] - 40, centre(grab)[1]  # left of the handle, on the track
        k.xdotool("mousemove", "--sync", str(x), str(y))
        k.xdotool("keydown", "ctrl")
        k.xdotool("click", "1")
        k.xdotool("keyup", "ctrl")
        self.wait_config(moved, "value under the pointer")
        saved = k.read("config.json")
        k.tag(tag)
        k.wait_for_log(f"Mapping tag {tag} to a.mp4")
        k.wait_for_screen(lambda i: any(abs(centre(g)[1] - y) < 6 for g in self.grabs(i)), what="still a slider")
        self.assertEqual(k.read("config.json"), saved)

    def test_scans_and_ctrl_clicks_on_each_row(self):
        k = self.start()
        self.assertEqual(len(self.grabs(self.open_tab(1))), 1, "the opacity slider")
        self.scan_presses_nothing("0004567880")  # on "Browse..."
        k.keys("Right")
        self.scan_presses_nothing("0004567881")  # on "Reset"
        k.keys("Down", "Right")
        self.scan_presses_nothing("0004567882")  # on the display mode "Fit"
        self.ctrl_click_then_tag(["Down"], 0, lambda c: c["logo"]["opacity"] < 0.9, "0004567890")
        self.back_to_tab_bar()
        self.assertEqual(len(self.grabs(self.enter_highlighted_tab("Right"))), 2, "fade and cooldown sliders")
        k.keys("Right")
        self.scan_presses_nothing("0004567883")  # on the scale mode "Fill"
        k.keys("Down", "Right")
        self.scan_presses_nothing("0004567884")  # on "Fade to Black"
        self.ctrl_click_then_tag(["Down"], 0, lambda c: c["playback"]["fade_duration_ms"] < 3000,
                                 "0004567891")
        self.ctrl_click_then_tag(["Down"], 1, lambda c: c["playback_cooldown_ms"] < 2000, "0004567892")
        # Each slider save wrote the whole file after the scans on the button rows.
        c = self.config()
        self.assertEqual((c["logo"]["path"], c["logo"]["display_mode"]), ("./logo.png", "centered"))
        self.assertEqual((c["playback"]["scale_mode"], c["playback"]["end_behavior"]), ("fit", "fade_to_logo"))
        self.assertTrue(0.0 <= c["logo"]["opacity"] <= 1.0)
        self.assertTrue(500 <= c["playback"]["fade_duration_ms"] <= 5000)
        self.assertTrue(500 <= c["playback_cooldown_ms"] <= 5000)


class ReadOnlyConfig(SettingsCase):
    def test_changes_take_effect_without_being_saved(self):
        k = self.start()
        path = k.path("config.json")
        os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        before = path.read_bytes()
        band = (280, 380)  # the display-mode buttons
        centred_left = selected_button_left(self.open_tab(1), *band)
        self.assertIsNotNone(centred_left)

        k.keys("Down", "Right", "Return")  # display mode Fit
        k.wait_for_log("Failed to save config: ", count=1)
        k.wait_for_screen(lambda i: (x := selected_button_left(i, *band)) is not None and x > centred_left,
                          what="Fit selected although not saved")
        k.keys("Down", "Left")  # opacity
        k.wait_for_log("Failed to save config: ", count=2)
        self.back_to_tab_bar()
        self.enter_highlighted_tab("Right", "Right")
        k.keys("Return")  # Advanced: mock mode
        k.wait_for_log("Failed to save config: ", count=3)
        self.assertEqual(path.read_bytes(), before)
        self.assertNotIn("Setting logo display mode to", k.log())  # the keyboard path writes no line
