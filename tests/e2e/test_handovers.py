"""One video handing over to the next, and a looping video coming round:
no black frame between them, by the kiosk's record of every frame it put on
screen and by pixels sampled meanwhile."""

import json
import threading
import time
import unittest

import numpy as np

from kiosk import KioskTestCase, close, make_clip, wait_until

BLACK = (0, 0, 0)
RATE = 44100  # the disk audio driver's, two channels of float
COLOURS = {"red": (254, 0, 0), "green": (0, 128, 0), "blue": (0, 0, 254)}


def config(**playback):
    base = {
        "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 0,
        "admin_code_enabled": True, "logo": {"path": ""},
        "playback": {"scale_mode": "stretch", "end_behavior": "play_next_video", "fade_duration_ms": 0},
    }
    base["playback"].update(playback)
    return json.dumps(base)


class PixelSampler:
    """Reads the centre pixel at about 50 Hz on a thread of its own, until stopped."""

    def __init__(self, display, x=960, y=540):
        from Xlib import X, display as xdisplay
        self._root = xdisplay.Display(display).screen().root
        self._x, self._y, self._zpixmap = x, y, X.ZPixmap
        self.samples = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            raw = self._root.get_image(self._x, self._y, 1, 1, self._zpixmap, 0xFFFFFFFF).data
            self.samples.append((raw[2], raw[1], raw[0]))
            time.sleep(0.02)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def names(self):
        """Each sample as a colour's name, "black" or "other"."""
        def name(p):
            if close(p, BLACK, 2):
                return "black"
            return next((n for n, c in COLOURS.items() if close(p, c, 12)), "other")
        return [name(p) for p in self.samples]


def between_first_and_last(items, first, last):
    start = items.index(first)
    end = len(items) - 1 - items[::-1].index(last)
    return items[start:end + 1]


class Handovers(KioskTestCase):
    def start(self, clips, mapping, **playback):
        k = self.kiosk
        for name, colour in clips.items():
            make_clip(k.path("videos") / name, color=colour, seconds=1)
        k.write("config.json", config(**playback))
        k.write("mapping.json", json.dumps(mapping))
        k.start("--presentation-log", "frames.log")
        k.focus()
        return k

    def frames(self):
        """What each frame on screen showed, in order: "logo", "video 2", ..."""
        path = self.kiosk.path("frames.log")
        return [line.split(" ", 1)[1] for line in path.read_text().splitlines()] if path.exists() else []

    def test_play_next_holds_each_last_picture_until_the_next_first(self):
        k = self.start({"a.mp4": "red", "b.mp4": "green", "c.mp4": "blue"}, {"0000000001": "a.mp4"})
        wait_until(lambda: "logo" in self.frames(), what="the logo in the presentation log")
        with PixelSampler(self.xvfb.display) as sampler:
            k.scan("0000000001")
            k.wait_for_log("Playing next video: c.mp4")
            k.wait_for_log("Stopping video playback")
            wait_until(lambda: self.frames()[-1] == "logo", what="the logo after c.mp4")
        frames = self.frames()
        played = between_first_and_last(frames, "video 1", "video 3")
        self.assertIn("video 2", played)
        self.assertNotIn("black", played, frames)
        self.assertNotIn("logo", played, frames)
        self.assertTrue(all(f.startswith(("video ", "held ")) for f in played), frames)
        # Held pictures are the last video's, never a later one's.
        for i, f in enumerate(played):
            if f.startswith("held "):
                self.assertEqual(played[i - 1].replace("held", "video"), f.replace("held", "video"))

        seen = sampler.names()
        shown = between_first_and_last(seen, "red", "blue")
        self.assertIn("green", shown)
        self.assertNotIn("black", shown, seen)

    def test_a_looping_video_shows_no_black_at_its_loop_point(self):
        k = self.kiosk
        make_clip(k.path("videos") / "loop.mp4", color="green", seconds=0.5)
        k.write("config.json", config(end_behavior="hold_last_frame"))
        k.write("mapping.json", json.dumps({"0000000001": "loop.mp4"}))
        k.start("--presentation-log", "frames.log")
        k.focus()
        with PixelSampler(self.xvfb.display) as sampler:
            k.scan("0000000001")
            wait_until(lambda: "video 1" in self.frames(), what="the video's first picture")
            # Several loop points: the clip lasts half a second.
            wait_until(lambda: len(sampler.samples) >= 150, what="three seconds of samples")
        frames = self.frames()
        self.assertEqual(set(frames[frames.index("video 1"):]), {"video 1"}, frames)
        seen = sampler.names()
        self.assertEqual(set(seen[seen.index("green"):]), {"green"}, seen)

    def test_a_looping_video_sounds_on_through_its_loop_point(self):
        k = self.kiosk
        make_clip(k.path("videos") / "loop.mp4", color="green", seconds=0.5)
        k.write("config.json", config(end_behavior="hold_last_frame"))
        k.write("mapping.json", json.dumps({"0000000001": "loop.mp4"}))
        k.start()
        k.focus()
        k.scan("0000000001")

        def left():
            return np.fromfile(k.audio_path, dtype="<f4")[0::2] if k.audio_path.exists() else np.zeros(0)

        def heard():
            loud = np.nonzero(np.abs(left()) > 1e-4)[0]
            return loud[0] if len(loud) else None

        # Four loop points of sound after the first sample.
        wait_until(lambda: heard() is not None and len(left()) > heard() + 4.5 * RATE // 2,
                   what="four loop points in the sound capture")
        sound = left()
        start = heard()
        period = RATE // 2
        for point in range(1, 5):
            # Around each loop point: no run of silence a sine's zero crossing cannot explain.
            around = np.abs(sound[start + point * period - 2000:start + point * period + 2000]) > 1e-4
            quiet = np.nonzero(~around)[0]
            runs = np.split(quiet, np.nonzero(np.diff(quiet) > 1)[0] + 1) if len(quiet) else []
            longest = max((len(r) for r in runs), default=0)
            self.assertLess(longest, RATE // 1000, f"silent for {longest} samples at loop point {point}")


if __name__ == "__main__":
    unittest.main()
