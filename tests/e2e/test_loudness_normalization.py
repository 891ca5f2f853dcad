"""Loudness normalization heard in the disk audio capture: with
`sound.normalize`, a quiet file and a loud one (near -40 and -20 LUFS) come out
within 0.5 LU of each other once the media check has measured them, each
measured in the capture by FFmpeg's ebur128 filter (EBU R128, as the kiosk
measures with libebur128)."""

import json
import re
import subprocess

import numpy as np

from kiosk import KioskTestCase, wait_until
from test_exhibit_sound import WINDOW, window_levels
from test_file_changes import config

CACHE = ".tessivo-media-check.json"
RATE = 44100


def make_tone(path, peak, seconds=3):
    """A flat clip with a 441 Hz sine of `peak` in both channels, kept as PCM."""
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"color=c=blue:s=320x240:r=30:d={seconds}",
                    "-f", "lavfi", "-i", f"aevalsrc={peak}*sin(2*PI*441*t)|{peak}*sin(2*PI*441*t):s={RATE}:d={seconds}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                    "-c:a", "pcm_s16le", "-shortest", str(path)], check=True)


def sound_runs(raw_path, low=0.002, quiet_windows=200):
    """The capture's stretches of sound, as (first, end) sample indexes, each
    ended by at least `quiet_windows` windows of silence."""
    levels = window_levels(raw_path)
    runs, start, quiet = [], None, 0
    for i, level in enumerate(levels):
        if level > low:
            if start is None:
                start = i
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet >= quiet_windows:
                runs.append((start * WINDOW, (i - quiet + 1) * WINDOW))
                start, quiet = None, 0
    return runs


def integrated_lufs(samples, folder, name):
    """FFmpeg's ebur128 integrated loudness of interleaved stereo float samples."""
    path = folder / name
    samples.astype("<f4").tofile(path)
    out = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-f", "f32le", "-ar", str(RATE), "-ac", "2",
                          "-i", str(path), "-af", "ebur128", "-f", "null", "-"],
                         check=True, stderr=subprocess.PIPE, text=True).stderr
    return float(re.findall(r"I:\s+(-?\d+(?:\.\d+)?) LUFS", out)[-1])


class LoudnessNormalization(KioskTestCase):
    def test_a_quiet_and_a_loud_file_come_out_equally_loud(self):
        k = self.kiosk
        make_tone(k.path("videos/quiet.mkv"), 10 ** (-40 / 20))
        make_tone(k.path("videos/loud.mkv"), 10 ** (-20 / 20))
        k.write("config.json", config(playback={"scale_mode": "stretch", "end_behavior": "fade_to_black",
                                                "fade_duration_ms": 0}))
        k.write("mapping.json", json.dumps({"0000000001": "quiet.mkv", "0000000002": "loud.mkv"}))
        k.write("exhibit.json", json.dumps({"sound": {"normalize": True, "target_lufs": -23.0, "max_boost_db": 20.0}}))
        k.start()
        k.focus()

        def measured():
            try:
                files = json.loads(k.read(CACHE))["files"]
            except (FileNotFoundError, ValueError, KeyError):
                return False
            return all(files.get(n, {}).get("integrated_lufs") is not None for n in ("quiet.mkv", "loud.mkv"))
        wait_until(measured, what="both files measured")

        played = []
        for tag, name in (("0000000001", "quiet.mkv"), ("0000000002", "loud.mkv")):
            k.scan(tag)
            k.wait_for_log(rf"Tag {tag} -> playing {re.escape(name)} gain=[+-]\d+\.\ddB")
            k.wait_for_log("Video ended, fading to black", count=len(played) + 1)
            played.append(name)
            wait_until(lambda: len(sound_runs(k.audio_path)) >= len(played), what=f"{name} in the capture")

        capture = np.fromfile(k.audio_path, dtype="<f4")
        trim = RATE // 4  # the glide in and the end out
        levels = []
        for (first, end), name in zip(sound_runs(k.audio_path)[:2], played):
            self.assertGreater(end - first, RATE, f"{name}: at least a second of sound")
            levels.append(integrated_lufs(capture[2 * (first + trim):2 * (end - trim)], k.dir, name + ".raw"))
        self.assertLess(abs(levels[0] - levels[1]), 0.5, f"quiet and loud as captured: {levels}")
        gains = [float(g) for g in re.findall(r"-> playing \S+ gain=([+-]\d+\.\d)dB", k.log())]
        self.assertGreater(gains[0], 15, "the quiet file boosted")
        self.assertLess(gains[1], 0, "the loud file cut")
