"""The media matrix (tests/fixtures/make_media_matrix.py) played by the real
kiosk, one kiosk for many rows: each clip plays, takes its shape on screen,
shows ffmpeg's own colours, sounds its tone, and leaves the kiosk alive and
idle after its end.

TESSIVO_MATRIX_MISSING names the FFmpeg decoders and demuxers a build lacks
(for today's Windows build: "av1 prores dnxhd theora ogg pgssub dvdsub
dvbsub"): rows that need one are reported as skipped.
TESSIVO_MATRIX_ROWS, when set, names the only rows to play."""

import json
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

import numpy as np

from kiosk import HEIGHT, WIDTH, KioskTestCase, close, logged_video

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "fixtures"))
import make_media_matrix  # noqa: E402

BACKGROUND = (20, 20, 30)
COLOUR_TOLERANCE = 5  # levels of 255
SHAPE_TOLERANCE = 3  # screen pixels at each edge
GRID = (0.125, 0.5, 0.875)  # relative points inside one colour of the picture whatever its turn
SUBTITLE_POINT = (0.5, 0.75)  # inside the subtitle pictures' white block
MISSING = set(os.environ.get("TESSIVO_MATRIX_MISSING", "").split())
CHOSEN = set(os.environ.get("TESSIVO_MATRIX_ROWS", "").split())


def fitted(w, h):
    """The picture's place in the full-HD window in fit mode."""
    if w / h > WIDTH / HEIGHT:
        sw, sh = WIDTH, WIDTH * h / w
    else:
        sw, sh = HEIGHT * w / h, HEIGHT
    return (WIDTH - sw) / 2, max((HEIGHT - sh) / 2, 0), sw, sh


def lit_box(pixels):
    """(x0, y0, x1, y1) of the pixels that are not black, x1 and y1 exclusive."""
    lit = pixels.max(axis=2) > 40
    cols, rows = np.nonzero(lit.any(axis=0))[0], np.nonzero(lit.any(axis=1))[0]
    if len(cols) == 0:
        return None
    return cols[0], rows[0], cols[-1] + 1, rows[-1] + 1


def tone_in(samples, rate=44100):
    """The dominant frequency of the left channel's sound, or None when silent."""
    left = samples[0::2]
    loud = np.nonzero(np.abs(left) > 1e-3)[0]
    if len(loud) < rate // 4:
        return None
    chunk = left[loud[0]:loud[-1]]
    spectrum = np.abs(np.fft.rfft(chunk * np.hanning(len(chunk))))
    return np.argmax(spectrum) * rate / len(chunk)


class MediaMatrix(KioskTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.clips = Path(tempfile.mkdtemp(prefix="tessivo-matrix-"))
        make_media_matrix.make_all(cls.clips)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips, ignore_errors=True)
        super().tearDownClass()

    def reference(self, r):
        w, h = r["upright"]
        data = np.frombuffer((self.clips / f"{r['name']}.rgb").read_bytes(), dtype=np.uint8)
        self.assertEqual(data.size, w * h * 3, "ffmpeg's picture is not upright")
        return data.reshape(h, w, 3)

    def play_rows(self, rows):
        rows = [r for r in rows if not CHOSEN or r["name"] in CHOSEN]
        if not rows:
            self.skipTest("no row chosen")
        k = self.kiosk
        k.path("videos").mkdir(parents=True, exist_ok=True)
        for r in rows:
            shutil.copy(self.clips / r["file"], k.path("videos") / r["file"])
        k.write("mapping.json", json.dumps({r["tag"]: r["file"] for r in rows}))
        k.write("config.json", json.dumps({
            "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 0,
            "admin_code_enabled": True, "logo": {"path": ""},
            "playback": {"scale_mode": "fit", "end_behavior": "fade_to_logo", "fade_duration_ms": 0}}))
        k.start()
        k.focus()
        played = 0
        for r in rows:
            with self.subTest(row=r["name"]):
                missing = MISSING.intersection(r["needs"])
                if missing:
                    self.skipTest(f"this build has no {' '.join(sorted(missing))}")
                played += 1
                try:
                    self.play_row(k, r, played)
                finally:
                    # A row that failed early still lets its video end, so the next tag is not ignored.
                    if k.proc.poll() is None:
                        try:
                            k.wait_for_log("Stopping video playback", count=played)
                        except AssertionError:
                            pass

    def play_row(self, k, r, played):
        self.assertIsNone(k.proc.poll(), "the kiosk is gone")
        ref = self.reference(r)
        x, y, w, h = fitted(*r["shown"])
        points = [(px, py) for py in GRID for px in GRID]

        def screen_at(img, px, py):
            return img[int(y + py * h), int(x + px * w)]

        def ref_at(px, py):
            return ref[int(py * ref.shape[0]), int(px * ref.shape[1])].astype(int)

        def shown(img):
            pixels = np.asarray(img).astype(int)
            if r["colour"] and not close(screen_at(pixels, 0.5, 0.5), ref_at(0.5, 0.5), 40):
                return False
            if not r["colour"] and pixels[int(y + h / 2), int(x + w / 2)].max() < 40:
                return False
            if r["subtitles"] == "srt":
                return (pixels[950:1040, 760:1160].min(axis=2) > 230).any()
            if r["subtitles"]:
                return screen_at(pixels, *SUBTITLE_POINT).min() > 200
            return True

        audio_from = k.audio_path.stat().st_size if k.audio_path.exists() else 0
        k.scan(r["tag"])
        k.wait_for_log(f"Playing video: {logged_video(r['file'])}")
        img = k.wait_for_screen(shown, what=f"{r['name']} on screen")
        pixels = np.asarray(img).astype(int)

        box = lit_box(pixels)
        want = (x, y, x + w, y + h)
        self.assertTrue(box and all(abs(a - b) <= SHAPE_TOLERANCE for a, b in zip(box, want)),
                        f"picture at {box} on screen, its shape gives {tuple(round(v) for v in want)}")
        if r["colour"]:
            for px, py in points:
                got, expected = screen_at(pixels, px, py), ref_at(px, py)
                self.assertTrue(close(got, expected, COLOUR_TOLERANCE),
                                f"at ({px}, {py}) of the picture: {tuple(got)} on screen, ffmpeg gives {tuple(expected)}")

        k.wait_for_log("Stopping video playback", count=played)
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), BACKGROUND, 2), what="the idle screen after the end")
        self.assertIsNone(k.proc.poll(), "the kiosk is gone after the end")

        sound = np.frombuffer(k.audio_path.read_bytes()[audio_from // 8 * 8:], dtype="<f4")
        heard = tone_in(sound)
        if r["audio"]:
            self.assertIsNotNone(heard, "no sound in the capture")
            self.assertAlmostEqual(heard, r["tone"], delta=4, msg=f"{heard:.0f} Hz heard, the clip's tone is {r['tone']} Hz")
        else:
            self.assertIsNone(heard, f"{heard} Hz heard from a clip without sound")

    def test_every_row_plays_whole_and_right(self):
        self.play_rows(make_media_matrix.ROWS)


if __name__ == "__main__":
    unittest.main()
