"""The background check of the video folder (switched on by a test switch
until the exhibit file does it): a file that will not play is logged once and
counted in the metrics file, the results land in one hidden file in the
working folder, and a tag plays meanwhile. Switched off, none of it happens."""

import json
import re

from kiosk import KioskTestCase, close, make_clip, wait_until
from test_file_changes import config

RED = (254, 0, 0)
CACHE = ".tessivo-media-check.json"


class MediaCheck(KioskTestCase):
    def metrics(self):
        try:
            return self.kiosk.path("metrics.prom").read_text()
        except FileNotFoundError:
            return ""

    def prepare(self):
        k = self.kiosk
        make_clip(k.path("videos/red.mp4"), color="red", seconds=2)
        k.write("videos/bad.mp4", "not a video")
        k.write("config.json", config())
        k.write("mapping.json", json.dumps({"0000000001": "red.mp4"}))

    def test_checks_the_folder_counts_and_logs_what_will_not_play(self):
        k = self.kiosk
        self.prepare()
        k.start("--media-check-normalize", "--metrics", "metrics.prom", "--metrics-interval-ms", "200")
        k.focus()
        wait_until(lambda: re.search(r"(?m)^tessivo_videos_checked 2$", self.metrics()), what="two files checked")
        self.assertRegex(self.metrics(), r"(?m)^tessivo_unplayable_videos 1$")
        k.wait_for_log("Video will not play: bad.mp4")
        cache = json.loads(k.read(CACHE))
        self.assertTrue(cache["files"]["red.mp4"]["playable"])
        self.assertIsNotNone(cache["files"]["red.mp4"]["integrated_lufs"])  # measured
        self.assertFalse(k.path("videos/" + CACHE).exists())

        k.scan("0000000001")
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), RED, 12), what="red picture")
        self.assertEqual(k.count("Video will not play"), 1)

    def test_an_exhibit_file_switches_it_on_and_it_follows_the_folder_and_the_file(self):
        k = self.kiosk
        self.prepare()
        k.write("other/wrong.mp4", "not a video either")
        k.write("exhibit.json", json.dumps({"sound": {}}))
        k.start("--watch")
        k.focus()
        k.wait_for_log(r"(?m)Media check: \./videos$")
        k.wait_for_log("Video will not play: bad.mp4")

        k.write("exhibit.json", json.dumps({"sound": {"normalize": True}}))
        k.wait_for_log(r"Media check: \./videos \(measuring loudness\)")
        wait_until(lambda: json.loads(k.read(CACHE))["files"]["red.mp4"].get("integrated_lufs") is not None,
                   what="red.mp4 measured")

        k.write("config.json", config(video_directory="./other"))
        k.wait_for_log(r"Media check: \./other \(measuring loudness\)")
        k.wait_for_log("Video will not play: wrong.mp4")

        k.path("exhibit.json").unlink()
        k.wait_for_log("Media check stopped")
        self.assertEqual(k.count("Media check: "), 3)

    def test_off_by_default(self):
        k = self.kiosk
        self.prepare()
        k.start("--metrics", "metrics.prom", "--metrics-interval-ms", "200")
        k.focus()
        k.scan("0000000001")
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), RED, 12), what="red picture")
        wait_until(lambda: "tessivo_plays_total{" in self.metrics(), what="the play counted")
        self.assertNotIn("tessivo_videos_checked", self.metrics())
        self.assertNotIn("tessivo_unplayable_videos", self.metrics())
        self.assertFalse(k.path(CACHE).exists())
        self.assertNotIn("Video will not play", k.log())
