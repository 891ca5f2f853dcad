"""Admin mode on the real kiosk: assigning a tag during playback, deleting
on Manage, the Settings tab bar, and the chord with admin access off."""

import json
import os
import time

import numpy as np

from kiosk import KioskTestCase, close, logged_video, make_clip, region_has, wait_until

ASSIGN_HEADING = (255, 255, 0)
MANAGE_HEADING = (255, 150, 100)
SETTINGS_HEADING = (100, 200, 255)
HEADING_BOX = (700, 20, 1220, 70)
STATUS_BOX = (600, 135, 1320, 170)  # the first status line under the title block
ASSIGN_ROW_FILL = (0, 100, 200)
MANAGE_ROW_FILL = (150, 50, 50)
TAB_BAR_FILL = (30, 30, 45)
TAB_HIGHLIGHT_FILL = (50, 50, 70)
TAB_OPEN_FILL = (0, 120, 220)
# Inside the tab bar (title block without a status line): the frame's left
# margin, and a point inside the first two tab buttons.
TAB_BAR_MARGIN_POINT = (5, 190)
VIDEOS_BUTTON_POINT = (135, 185)
LOGO_BUTTON_POINT = (311, 185)


def config_text(admin_code_enabled=True):
    return json.dumps({
        "video_directory": "./videos",
        "input_timeout_ms": 50,
        "playback_cooldown_ms": 2000,
        "admin_code_enabled": admin_code_enabled,
        "fullscreen": True,
        "mock_mode": False,
        "logo": {"path": "", "display_mode": "centered", "opacity": 1.0},
        "playback": {"scale_mode": "fit", "end_behavior": "fade_to_logo", "fade_duration_ms": 3000,
                     "video_order": [], "loop_playlist": False},
    }, indent=2)


def selected_row_top(img, fill):
    """The first screen line whose left edge shows the selected row's fill."""
    for y in range(100, 700):
        if close(img.getpixel((5, y)), fill, 4):
            return y
    return None


def shows(img, point, color, tol=6):
    return close(img.getpixel(point), color, tol)


class AdminMode(KioskTestCase):
    def setUp(self):
        super().setUp()
        k = self.kiosk
        make_clip(k.path("videos/alpha.mp4"), "red", seconds=6, size="160x120")
        make_clip(k.path("videos/beta.mp4"), "blue", seconds=6, size="160x120")

    def place_until(self, tag, line):
        """Places a tag on the reader until `line` is logged: the same tag is
        dropped for two seconds after its last read, and this test does not
        wait for that window to close."""
        k = self.kiosk

        def seen():
            if k.count(line):
                return True
            k.tag(tag)
            time.sleep(0.5)
            return k.count(line) > 0
        wait_until(seen, what=line)

    def enter_admin(self):
        k = self.kiosk
        entered = k.count("Entering assignment mode")
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode", count=entered + 1)

    def test_assign_during_playback_then_the_tag_plays(self):
        k = self.kiosk
        k.write("config.json", config_text())
        k.write("mapping.json", '{\n  "0000000001": "alpha.mp4"\n}')
        k.start()
        k.focus()
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing alpha.mp4")
        # Playing once its first picture is on screen (a loaded machine can take a while to open it).
        k.wait_for_screen(lambda img: close(img.getpixel((img.width // 2, img.height // 2)), (255, 0, 0), 40),
                          what="the red video")

        # Entering admin mode stops the video and shows Assign, first video selected.
        self.enter_admin()
        k.wait_for_log("Stopping video playback")
        first = k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, ASSIGN_HEADING, 40), what="Assign screen")
        top = selected_row_top(first, ASSIGN_ROW_FILL)
        self.assertIsNotNone(top, "selected row")

        k.keys("Down")
        k.wait_for_screen(lambda img: selected_row_top(img, ASSIGN_ROW_FILL) == top + 30, what="second video")

        k.tag("0004567890")
        k.wait_for_log("Mapping tag 0004567890 to beta.mp4")
        k.wait_for_screen(lambda img: region_has(img, STATUS_BOX, (0, 255, 0), 40), what="green SUCCESS line")
        self.assertEqual(json.loads(k.read("mapping.json")),
                         {"0000000001": "alpha.mp4", "0004567890": "beta.mp4"})
        self.assertNotIn("Failed to save mapping", k.log())

        k.keys("Escape")
        k.wait_for_log("Exiting assignment mode")
        k.wait_for_screen(lambda img: not region_has(img, HEADING_BOX, ASSIGN_HEADING, 40), what="idle screen")

        # Read as the assigned tag a moment ago: dropped until two seconds have passed.
        self.place_until("0004567890", "Tag 0004567890 -> playing beta.mp4")
        k.wait_for_log("Playing video: " + logged_video("beta.mp4"))

    def test_delete_on_manage_rewrites_mapping_file(self):
        k = self.kiosk
        k.write("config.json", config_text())
        # Listed by video: alpha (0000000002) first, beta (0000000001) second.
        k.write("mapping.json", '{\n  "0000000001": "beta.mp4",\n  "0000000002": "alpha.mp4"\n}')
        k.start()
        k.focus()
        self.enter_admin()
        k.keys("Tab")
        first = k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, MANAGE_HEADING, 30) and
                                  selected_row_top(img, MANAGE_ROW_FILL) is not None, what="Manage screen")
        top = selected_row_top(first, MANAGE_ROW_FILL)

        # Delete on the second pair, which is the last: the selection steps back.
        k.keys("Down")
        k.wait_for_screen(lambda img: selected_row_top(img, MANAGE_ROW_FILL) == top + 30, what="second pair")
        k.keys("Delete")
        k.wait_for_log("Deleted mapping for tag: 0000000001")
        self.assertEqual(k.read("mapping.json"), b'{\n  "0000000002": "alpha.mp4"\n}')
        # The orange DELETED line pushes the list down by one status line (34 points).
        k.wait_for_screen(lambda img: region_has(img, STATUS_BOX, MANAGE_HEADING, 30) and
                          selected_row_top(img, MANAGE_ROW_FILL) == top + 34, what="DELETED line, first pair selected")

        k.keys("BackSpace")
        k.wait_for_log("Deleted mapping for tag: 0000000002")
        self.assertEqual(k.read("mapping.json"), b"{}")
        k.wait_for_screen(lambda img: selected_row_top(img, MANAGE_ROW_FILL) is None, what="empty list")

        k.keys("Escape")
        k.wait_for_log("Exiting assignment mode")
        k.keys("Escape")
        self.assertEqual(k.wait_exit(), 0)

    def test_a_name_that_is_not_utf8_is_left_out_with_one_warning(self):
        k = self.kiosk
        # Latin-1 "Cafe" with an acute e: first of the listing were it listed
        # ("C" sorts before "a"), and its name could not be stored as it is.
        latin1 = os.fsencode(k.path("videos")) + b"/Caf\xe9.mp4"
        with open(latin1, "wb") as out:
            out.write(k.path("videos/alpha.mp4").read_bytes())
        k.write("config.json", config_text())
        k.write("mapping.json", "{}")
        k.start()
        k.focus()
        warning = r"Video file name is not valid UTF-8, left out of the lists: Caf\\xE9\.mp4"
        k.wait_for_log(warning)
        self.enter_admin()
        k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, ASSIGN_HEADING, 40), what="Assign screen")
        k.tag("0004567890")
        k.wait_for_log("Mapping tag 0004567890 to alpha.mp4")
        self.assertEqual(json.loads(k.read("mapping.json")), {"0004567890": "alpha.mp4"})
        self.assertEqual(k.count(warning), 1, k.log())

    def test_settings_tab_bar_opens_and_leaves_tabs(self):
        k = self.kiosk
        k.write("config.json", config_text())
        k.start()
        k.focus()
        self.enter_admin()
        k.keys("Tab")
        k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, MANAGE_HEADING, 30), what="Manage")
        k.keys("Tab")
        k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, SETTINGS_HEADING, 30) and
                          shows(img, TAB_BAR_MARGIN_POINT, TAB_BAR_FILL, 3) and
                          shows(img, VIDEOS_BUTTON_POINT, TAB_HIGHLIGHT_FILL, 3), what="Settings tab bar on Videos")

        k.keys("Right")
        k.wait_for_screen(lambda img: shows(img, LOGO_BUTTON_POINT, TAB_HIGHLIGHT_FILL, 3) and
                          not shows(img, VIDEOS_BUTTON_POINT, TAB_HIGHLIGHT_FILL, 3), what="Logo highlighted")
        # Tab does nothing on this screen.
        k.keys("Tab")
        k.keys("Return")
        k.wait_for_screen(lambda img: shows(img, LOGO_BUTTON_POINT, TAB_OPEN_FILL, 3), what="Logo tab open")

        k.keys("Escape")
        k.wait_for_screen(lambda img: shows(img, LOGO_BUTTON_POINT, TAB_HIGHLIGHT_FILL, 3), what="back on the tab bar")
        # Escape on the tab bar leads to Manage, not to idle.
        k.keys("Escape")
        k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, MANAGE_HEADING, 30), what="Manage again")
        self.assertEqual(k.count("Exiting assignment mode"), 0)
        k.keys("Escape")
        k.wait_for_log("Exiting assignment mode")

    def test_chord_does_nothing_with_admin_access_off(self):
        k = self.kiosk
        k.write("config.json", config_text(admin_code_enabled=False))
        k.start()
        k.focus()
        k.keys("ctrl+shift+a")
        k.wait_for_log(r"Admin trigger detected \(Ctrl\+Shift\+A\)")
        self.assertFalse(region_has(k.screenshot(), HEADING_BOX, ASSIGN_HEADING, 40))
        # Still idle: Escape quits.
        k.keys("Escape")
        self.assertEqual(k.wait_exit(), 0)
        self.assertIn("ESC pressed in idle mode, quitting...", k.log())
        self.assertNotIn("Entering assignment mode", k.log())


class NamesInAnyScript(KioskTestCase):
    # Sorted as the list shows them: ASCII, Cyrillic, then CJK.
    NAMES = ("a.mp4", "\u041c\u0438\u0440.mp4", "\u041c\u043e\u0440.mp4",
             "\u5c55\u793a.mp4", "\u5c55\u89a7.mp4")

    def test_names_that_differ_in_one_letter_look_different(self):
        k = self.kiosk
        for name in self.NAMES:
            k.write(f"videos/{name}", "")
        k.write("config.json", config_text())
        k.start()
        k.focus()
        k.keys("ctrl+shift+a")
        shot = k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, ASSIGN_HEADING, 40), what="Assign screen")
        top = selected_row_top(shot, ASSIGN_ROW_FILL)
        self.assertIsNotNone(top, "selected row")
        if os.environ.get("TESSIVO_E2E_KEEP_SHOTS"):
            shot.save("/tmp/tessivo-names.png")
        pixels = np.asarray(shot, dtype=np.int16)

        def row(i):  # rows 1 to 4 are unselected: the same background, 30 points apart
            return pixels[top + 30 * i:top + 30 * (i + 1), :]

        for first, second in ((1, 2), (3, 4)):
            lit = (row(first) > 150).all(axis=2).sum()
            self.assertGreater(lit, 50, f"row {first} shows its name")
            differing = (np.abs(row(first) - row(second)) > 40).any(axis=2).sum()
            self.assertGreater(differing, 10, f"{self.NAMES[first]} and {self.NAMES[second]} look the same")
