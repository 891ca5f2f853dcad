"""exhibit.json's sound settings, heard in the disk audio capture: the level
with its ceiling, a change while a video plays gliding without a click, and
no file at all playing exactly as before."""

import json
import math
import subprocess

import numpy as np

from kiosk import KioskTestCase, wait_until
from test_playback import config

TONE = 0.1  # peak: -20 dBFS
WINDOW = 100  # one period of the 441 Hz tone at 44.1 kHz: a window's level is exact at any phase


def make_tone_clip(path, seconds):
    """A flat blue clip with a 441 Hz sine of peak TONE in both channels (a mono
    one is spread at -3 dB), kept as PCM so that no codec changes its level."""
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"color=c=blue:s=320x240:r=30:d={seconds}",
                    "-f", "lavfi", "-i", f"aevalsrc={TONE}*sin(2*PI*441*t)|{TONE}*sin(2*PI*441*t):s=44100:d={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                    "-c:a", "pcm_s16le", "-shortest", str(path)], check=True)


def window_levels(raw_path):
    """The peak level of each WINDOW-frame window of the left channel."""
    left = np.fromfile(raw_path, dtype="<f4")[0::2]
    count = len(left) // WINDOW
    windows = left[:count * WINDOW].reshape(count, WINDOW).astype(np.float64)
    return np.sqrt(np.mean(windows ** 2, axis=1)) * math.sqrt(2)


def loud_run(levels, low):
    """The windows of the first run louder than `low`, its first and last 5 left out."""
    loud = np.nonzero(levels > low)[0]
    if len(loud) == 0:
        return np.array([])
    end = loud[0]
    while end < len(levels) and levels[end] > low:
        end += 1
    return levels[loud[0] + 5:end - 5]


def db(level):
    return 20 * math.log10(level)


class ExhibitSound(KioskTestCase):
    def start(self, seconds, exhibit=None, *args):
        k = self.kiosk
        make_tone_clip(k.path("videos") / "tone.mkv", seconds)
        k.write("config.json", config())
        k.write("mapping.json", json.dumps({"0000000001": "tone.mkv"}))
        if exhibit is not None:
            k.write("exhibit.json", json.dumps(exhibit))
        k.start(*args)
        k.focus()
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing tone.mkv")
        return k

    def steady_level(self, low=0.005):
        """The tone's level over a second of the video's sound."""
        def level():
            run = loud_run(window_levels(self.kiosk.audio_path), low)
            return float(np.median(run)) if run.size >= 441 else None
        return wait_until(level, what="a second of the tone in the capture")

    def test_the_volume_is_held_to_the_ceiling(self):
        k = self.start(3, {"sound": {"volume": 0.5, "max_volume": 0.4}})
        self.assertAlmostEqual(db(self.steady_level()), -20 + db(0.4), delta=0.2)
        self.assertEqual(k.count(r'"sound.volume" 0.5 is above "sound.max_volume" 0.4: 0.4 is used'), 1)

    def test_without_the_file_the_level_is_as_before(self):
        k = self.start(3)
        self.assertAlmostEqual(db(self.steady_level()), -20 + db(0.5), delta=0.2)
        self.assertEqual(k.count("xhibit"), 0, "nothing is said about a file that is not there")

    def test_a_change_during_a_video_glides_and_a_broken_file_turns_it_off(self):
        k = self.start(20, {"sound": {"volume": 0.5}}, "--watch")
        self.assertAlmostEqual(self.steady_level(), TONE * 0.5, delta=TONE * 0.01)
        k.write("exhibit.json", json.dumps({"sound": {"volume": 0.1}}))
        k.wait_for_log("Exhibit file ./exhibit.json was changed; reloaded")

        def glided():
            levels = window_levels(k.audio_path)
            quiet = np.nonzero(np.abs(levels - TONE * 0.1) < TONE * 0.002)[0]
            loud = np.nonzero(np.abs(levels - TONE * 0.5) < TONE * 0.01)[0]
            if len(quiet) < 50 or len(loud) == 0:
                return None
            between = levels[loud[loud < quiet[0]][-1] + 1:quiet[0]]
            return (len(between) * WINDOW / 44.1,)  # ms
        (glide_ms,) = wait_until(glided, what="the quieter level in the capture")
        # A step would leave at most one window between the two levels.
        self.assertGreater(glide_ms, 35)
        self.assertLess(glide_ms, 70)

        k.write("exhibit.json", '{"sound": {"volume": 0.1,}}')
        k.wait_for_log(r"Failed to parse exhibit file: \./exhibit\.json: .*line 1, column 26.*; its settings are off")
        # Off: back to the fixed level.
        wait_until(lambda: abs(window_levels(k.audio_path)[-10:-1].min() - TONE * 0.5) < TONE * 0.01,
                   what="the fixed level again")
        self.assertEqual(k.count("Failed to parse exhibit file"), 1)
