"""Damaged, hostile and odd video files: the kiosk neither crashes nor freezes,
its memory stays bounded, and a good tag plays after each of them.

The corpus is made at test time from small generated clips. A frame loop that
stalls is read from the kiosk's own log ("Frame loop stalled for ... ms", which
leaves out time spent waiting for a busy CPU), not timed from outside."""

import json
import os
import random
import subprocess
import sys
import threading
import time
import unittest
from pathlib import Path

from kiosk import KioskTestCase, close, make_clip, wait_until
from test_playback import config

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "fixtures"))
import damage_media  # noqa: E402

GREEN = (0, 128, 0)
BLUE = (0, 0, 254)
GOOD_TAGS = [f"90000000{n:02d}" for n in range(100)]  # all map to the good clip, so no cooldown applies
PEAK_MEMORY_LIMIT_KIB = 640 * 1024  # idle is about 150 MiB; a 16000x16000 picture alone is 1.5 GiB


def flip_bytes(data, every, seed, skip=4096):
    out = bytearray(data)
    rng = random.Random(seed)
    for at in range(skip, len(out), every):
        out[at + rng.randrange(min(every, len(out) - at))] ^= 1 << rng.randrange(8)
    return bytes(out)


def zero_range(data, start_fraction, end_fraction):
    out = bytearray(data)
    a, b = int(len(out) * start_fraction), int(len(out) * end_fraction)
    out[a:b] = bytes(b - a)
    return bytes(out)


def make_corpus(folder):
    """Name -> bytes of every damaged file that can simply be written."""
    base_mp4 = make_clip(folder / "base.mp4", color="blue", seconds=2).read_bytes()
    base_mkv = make_clip(folder / "base.mkv", color="blue", seconds=2).read_bytes()
    png = folder / "png.mkv"  # 16 bits per channel: 1.5 GiB a picture once declared 16000x16000
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "color=black:size=1000x1000:rate=5:duration=1", "-c:v", "png", "-pix_fmt", "rgb48be", str(png)],
                   check=True)
    unknown = damage_media.rename_codec(damage_media.rename_codec(base_mp4, "mp4a", "zzzz"), "esds", "zzzz")
    return {
        "truncated_head.mp4": base_mp4[:2000],
        "truncated_half.mkv": base_mkv[:len(base_mkv) // 2],
        "truncated_most.mp4": base_mp4[:len(base_mp4) * 9 // 10],
        "flipped_bytes.mkv": flip_bytes(base_mkv, 300, seed=1),
        "flipped_bytes.mp4": flip_bytes(base_mp4, 300, seed=2),
        "zeroed_header.mkv": zero_range(base_mkv, 0.0, 0.05),
        "zeroed_middle.mp4": zero_range(base_mp4, 0.3, 0.6),
        "huge_declared.mkv": damage_media.declare_size(png.read_bytes(), 1000, 1000, 16000, 16000),
        "unknown_audio.mp4": unknown,
    }


class DamagedMedia(KioskTestCase):
    def setUp(self):
        super().setUp()
        self.good_tags = iter(GOOD_TAGS)

    def start(self, files):
        """Writes `files` into the video folder, maps a tag to each and to the good clip."""
        k = self.kiosk
        videos = k.path("videos")
        videos.mkdir(parents=True, exist_ok=True)
        make_clip(videos / "good.mp4", color="green", seconds=3)  # long enough for slow screenshots
        mapping = {tag: "good.mp4" for tag in GOOD_TAGS}
        self.tags = {}
        for n, name in enumerate(files):
            self.tags[name] = f"80000000{n:02d}"
            mapping[self.tags[name]] = name
        k.write("mapping.json", json.dumps(mapping))
        k.write("config.json", config(fade_duration_ms=300))
        k.start()
        k.focus()
        return videos

    def scan(self, tag):
        self.kiosk.scan(tag)

    def back_to_idle(self, stops_before, failures_before):
        """A video that played has been stopped, or the play failed."""
        k = self.kiosk
        wait_until(lambda: k.count("Stopping video playback") > stops_before
                   or k.count("Failed to play video") > failures_before
                   or self.assert_alive(), what="the kiosk back on its idle screen")

    def play_damaged(self, name, shows=None):
        k = self.kiosk
        stops, failures = k.count("Stopping video playback"), k.count("Failed to play video")
        self.scan(self.tags[name])
        k.wait_for_log(f"Tag {self.tags[name]} -> playing {name}")
        if shows:
            k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), shows, 14), what=f"the picture of {name}")
        self.back_to_idle(stops, failures)

    def good_tag_plays(self):
        k = self.kiosk
        stops = k.count("Stopping video playback")
        tag = next(self.good_tags)
        self.scan(tag)
        k.wait_for_log(f"Tag {tag} -> playing good.mp4")
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), GREEN, 14), what="the good clip's picture")
        k.wait_for_log("Stopping video playback", count=stops + 1)

    def assert_alive(self):
        code = self.kiosk.proc.poll()
        self.assertIsNone(code, f"kiosk exited with {code}:\n{self.kiosk.log()[-4000:]}")
        return False

    def peak_memory_kib(self):
        for line in Path(f"/proc/{self.kiosk.proc.pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
        return 0

    def assert_never_stalled(self):
        stalls = [line for line in self.kiosk.log().splitlines() if "Frame loop stalled" in line]
        self.assertEqual(stalls, [], "the frame loop stalled")

    def test_no_damaged_file_crashes_freezes_or_bloats_the_kiosk(self):
        k = self.kiosk
        corpus = make_corpus(k.path("corpus"))
        videos = self.start([*corpus, "growing.mkv", "vanishing.mp4"])
        for name, data in corpus.items():
            (videos / name).write_bytes(data)
        stream = make_clip(k.path("corpus") / "stream.ts", color="green", seconds=2).read_bytes()
        vanishing = make_clip(videos / "vanishing.mp4", color="blue", seconds=2)

        for name in corpus:
            with self.subTest(name):
                # Sound that nobody can decode leaves the picture to play in silence.
                self.play_damaged(name, shows=BLUE if name == "unknown_audio.mp4" else None)
                self.good_tag_plays()

        self.assertIn("(audio codec zzzz", k.log())

        with self.subTest("a file still being written"):
            growing = videos / "growing.mkv"
            growing.write_bytes(stream[:len(stream) // 5])
            writer = threading.Thread(target=self.append_slowly, args=(growing, stream[len(stream) // 5:]))
            writer.start()
            try:
                self.play_damaged("growing.mkv")
            finally:
                writer.join()
            self.good_tag_plays()

        with self.subTest("a file deleted while it plays, then scanned again"):
            stops, failures = k.count("Stopping video playback"), k.count("Failed to play video")
            self.scan(self.tags["vanishing.mp4"])
            k.wait_for_log("Playing video: .*vanishing.mp4")
            # Only once it plays: an open that has not begun yet would fail at once, and the
            # second scan would then come within the reader's two seconds for a repeated tag.
            k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), BLUE, 14), what="the vanishing clip's picture")
            vanishing.unlink()
            self.back_to_idle(stops, failures)
            self.scan(self.tags["vanishing.mp4"])
            k.wait_for_log("Video file not found: .*vanishing.mp4")
            self.good_tag_plays()

        self.assert_alive()
        self.assertLess(self.peak_memory_kib(), PEAK_MEMORY_LIMIT_KIB, "KiB of peak resident memory")
        self.assert_never_stalled()

    @staticmethod
    def append_slowly(path, rest, chunks=10):
        step = max(1, len(rest) // chunks)
        with open(path, "ab") as f:
            for at in range(0, len(rest), step):
                f.write(rest[at:at + step])
                f.flush()
                time.sleep(0.1)

    def test_a_pipe_that_sends_nothing_does_not_freeze_the_frame_loop(self):
        """The open waits for its deadline off the UI thread: the frame loop
        logs no stall meanwhile."""
        k = self.kiosk
        videos = self.start(["pipe.mp4"])
        os.mkfifo(videos / "pipe.mp4")
        failures = k.count("Failed to play video")
        self.scan(self.tags["pipe.mp4"])
        k.wait_for_log("Failed to play video", count=failures + 1)
        self.good_tag_plays()
        self.assert_alive()
        self.assert_never_stalled()


if __name__ == "__main__":
    unittest.main()
