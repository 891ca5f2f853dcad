"""The attract loop between visitors, seen and heard as a visitor would: its
picture hands over to a tagged video and comes back with no black or
background frame between, it is silent at volume 0, it survives a burst of
tags, admin mode stops it, and a missing file leaves the logo."""

import json
import os

import numpy as np

from kiosk import KioskTestCase, close, logged_video, make_clip, region_has, wait_until
from test_playback import BACKGROUND, GREEN, RED, config, dominant_frequency

LOGO_COLOUR = (255, 110, 100)


class AttractLoop(KioskTestCase):
    def start(self, exhibit, clips, mapping):
        k = self.kiosk
        for name, args in clips.items():
            make_clip(k.path("videos") / name, **args)
        k.write("config.json", config(scale_mode="stretch", fade_duration_ms=0))
        k.write("mapping.json", json.dumps(mapping))
        k.write("exhibit.json", json.dumps(exhibit))
        k.start()
        k.focus()
        return k


    @staticmethod
    def sample_until(read, colour, seen, what):
        """Samples at 50 Hz into `seen` until `colour` is on screen."""
        def step():
            seen.append(read())
            return close(seen[-1], colour, 12)
        wait_until(step, interval=0.02, what=what)

    def attract_and_red(self, **exhibit):
        return self.start({"attract": {"videos": ["green.mp4"], **exhibit}},
                          {"green.mp4": dict(color="green", tone_hz=880, seconds=2),
                           "red.mp4": dict(color="red", tone_hz=440, seconds=2)},
                          {"0000000001": "red.mp4"})

    def test_hands_over_to_the_tagged_video_and_back_without_black_or_background(self):
        k = self.attract_and_red()
        corner = self.pixel_reader(5, 5)
        seen = []
        self.sample_until(corner, GREEN, seen, "the attract video")
        heard_before_tag = os.path.getsize(k.audio_path) if k.audio_path.exists() else 0
        seen.clear()
        k.tag("0000000001")
        self.sample_until(corner, RED, seen, "the tagged video")
        self.sample_until(corner, GREEN, seen, "the attract video again")
        self.assertEqual(k.count("Attract video"), 0, "it played without a failure")

        # Silent at volume 0 before the tag; the tagged video's tone after it.
        before = np.fromfile(k.audio_path, dtype="<f4", count=heard_before_tag // 4)
        self.assertGreater(len(before), 0)
        self.assertLess(float(np.max(np.abs(before))), 1e-4, "the attract is silent")
        freq = wait_until(lambda: dominant_frequency(k.audio_path, skip_seconds=0), what="the tagged tone")
        self.assertAlmostEqual(freq, 440, delta=8)

        others = [p for p in seen if not close(p, GREEN, 12) and not close(p, RED, 12)]
        self.assertEqual(others, [], "green, red and green again, nothing between")

    def test_survives_a_hundred_tags_in_a_row(self):
        k = self.start({"attract": {"videos": ["green.mp4"]}, "while_playing": "switch"},
                       {"green.mp4": dict(color="green", seconds=2, audio=False),
                        "red.mp4": dict(color="red", seconds=1, audio=False),
                        "blue.mp4": dict(color="blue", seconds=1, audio=False)},
                       {"0000000001": "red.mp4", "0000000002": "blue.mp4"})
        corner = self.pixel_reader(5, 5)
        wait_until(lambda: close(corner(), GREEN, 12), what="the attract video")
        for i in range(100):
            k.tag("0000000001" if i % 2 == 0 else "0000000002")
        k.wait_for_log(r"RFID Tag detected: 000000000[12]", count=100)
        self.assertIsNone(k.proc.poll(), "the kiosk runs on")
        wait_until(lambda: close(corner(), GREEN, 12), what="the attract video after the burst")
        self.assertGreater(k.count(r"Tag scanned while playing: switching"), 0)
        # And it still hands over.
        seen = []
        k.tag("0000000001")
        self.sample_until(corner, RED, seen, "a tagged video after the burst")

    def test_admin_mode_stops_the_loop_and_leaving_it_starts_it_again(self):
        k = self.attract_and_red()
        corner = self.pixel_reader(5, 5)
        wait_until(lambda: close(corner(), GREEN, 12), what="the attract video")
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        wait_until(lambda: not close(corner(), GREEN, 12), what="the admin screen")
        k.keys("Escape")
        k.wait_for_log("Exiting assignment mode")
        wait_until(lambda: close(corner(), GREEN, 12), what="the attract video again")
        self.assertEqual(k.count("Playing video: " + logged_video("green.mp4")), 2)

    def test_a_missing_attract_file_shows_the_logo(self):
        k = self.start({"attract": {"videos": ["gone.mp4"]}},
                       {"red.mp4": dict(color="red", seconds=1)}, {"0000000001": "red.mp4"})
        k.wait_for_log("Attract video not found: " + logged_video("gone.mp4") +
                       "; showing the logo, trying again in 5 minutes")
        shot = k.wait_for_screen(lambda img: region_has(img, (700, 200, 1220, 700), LOGO_COLOUR, 60), what="logo")
        self.assertTrue(close(shot.getpixel((5, 5)), BACKGROUND, 2))
        k.scan("0000000001")
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), RED, 12), what="the tagged video")
        k.wait_for_log("Stopping video playback")
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), BACKGROUND, 2), what="the idle screen")
        self.assertEqual(k.count("Attract video not found"), 1, "logged once")
