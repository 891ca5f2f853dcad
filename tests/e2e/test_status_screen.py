"""The status screen over the real kiosk: with an exhibit file in force,
Ctrl+Shift+I on the idle screen opens it, the file that will not play is a red
line, Down scrolls it up, Escape returns to the idle screen; the media check
runs with no test switch and the metrics name the sound device. Without an
exhibit file Ctrl+Shift+I does nothing."""

import json
import re
import shutil

from kiosk import KioskTestCase, make_clip, wait_until
from test_file_changes import config

ERROR_RED = (255, 0, 0)
ROW_HEIGHT = 26  # the screen's rows, in pixels at 1920x1080


def red_rows(img):
    """The screen rows holding a pixel of the status screen's red."""
    width, height = img.size
    pixels = img.load()
    rows = []
    for y in range(height):
        for x in range(0, min(width, 1400)):
            r, g, b = pixels[x, y]
            if r >= 245 and g <= 10 and b <= 10:
                rows.append(y)
                break
    return rows


class StatusScreen(KioskTestCase):
    def metrics(self):
        try:
            return self.kiosk.path("metrics.prom").read_text()
        except FileNotFoundError:
            return ""

    def prepare(self, exhibit):
        k = self.kiosk
        make_clip(k.path("videos/a00.mp4"), color="blue", seconds=1)
        for i in range(1, 6):
            shutil.copy(k.path("videos/a00.mp4"), k.path(f"videos/a{i:02}.mp4"))
        k.write("videos/zz-bad.mp4", "not a video")
        k.write("config.json", config())
        k.write("mapping.json", json.dumps({"0000000001": "a00.mp4"}))
        if exhibit:
            k.write("exhibit.json", json.dumps({"sound": {"volume": 0.5}}))

    def test_opened_scrolled_and_left_with_the_bad_file_in_red(self):
        k = self.kiosk
        self.prepare(exhibit=True)
        k.start("--metrics", "metrics.prom", "--metrics-interval-ms", "200")
        k.focus()
        k.wait_for_log("Video will not play: zz-bad.mp4")
        wait_until(lambda: re.search(r"(?m)^tessivo_videos_checked 7$", self.metrics()), what="every file checked")
        self.assertRegex(self.metrics(), r'(?m)^tessivo_sound_device_info\{name=".+"\} 1$')
        self.assertTrue(k.path(".tessivo-media-check.json").exists())

        k.keys("ctrl+shift+i")
        k.wait_for_log("Opening the status screen")
        shot = k.wait_for_screen(lambda img: red_rows(img), what="the red line")
        top = red_rows(shot)[0]

        k.keys("Down", "Down", "Down")
        k.wait_for_screen(lambda img: red_rows(img) and abs(red_rows(img)[0] - (top - 3 * ROW_HEIGHT)) <= 2,
                          what="the red line three rows higher")
        k.keys("Up")
        k.wait_for_screen(lambda img: red_rows(img) and abs(red_rows(img)[0] - (top - 2 * ROW_HEIGHT)) <= 2,
                          what="the red line a row back down")

        k.keys("Escape")
        k.wait_for_log("Closing the status screen")
        k.wait_for_screen(lambda img: not red_rows(img), what="the idle screen")
        self.assertNotIn("ESC pressed in idle mode", k.log())
        self.assertIsNone(k.proc.poll(), "Escape left the screen, not the kiosk")
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing a00.mp4")

    def test_without_an_exhibit_file_ctrl_shift_i_does_nothing(self):
        k = self.kiosk
        self.prepare(exhibit=False)
        k.start("--metrics", "metrics.prom", "--metrics-interval-ms", "200")
        k.focus()
        k.keys("ctrl+shift+i")
        k.keys("ctrl+shift+a")  # admin mode still comes: the keys before it were read
        k.wait_for_log("Entering assignment mode")
        self.assertNotIn("status screen", k.log())
        wait_until(lambda: "tessivo_scans_total" in self.metrics(), what="metrics written")
        self.assertNotIn("tessivo_sound_device_info", self.metrics())
        self.assertNotIn("tessivo_videos_checked", self.metrics())
        self.assertFalse(k.path(".tessivo-media-check.json").exists())
