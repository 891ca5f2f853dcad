"""Colour bars coded in each matrix, range and depth show on screen as the
ffmpeg tool converts them, whichever pictures the screen is given: BGRA
converted by the decoder, or the YUV planes its shader converts."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from kiosk import KioskTestCase, close, logged_video

FIXTURES = Path(__file__).resolve().parents[1] / "fixtures"
CLIPS = ["bars_601_tv_yuv420p", "bars_601_pc_yuv420p", "bars_709_tv_yuv420p", "bars_709_pc_yuv420p",
         "bars_709_tv_yuv420p10le", "bars_601_pc_yuv420p10le", "bars_709_tv_yuv444p"]
BARS, BAR_WIDTH, CLIP_WIDTH = 8, 32, 256
# A 256x64 clip fitted to 1920x1080: 1920x480 from row 300, each bar 240 wide.
SHOWN_BAR, MIDDLE_ROW = 240, 540
TOLERANCE = 3  # levels of 255


def reference_bars(rgb_path):
    """ffmpeg's RGB at the middle of each bar of the clip's first picture."""
    data = rgb_path.read_bytes()
    row = 32 * CLIP_WIDTH * 3
    return [tuple(data[row + (i * BAR_WIDTH + BAR_WIDTH // 2) * 3:][:3]) for i in range(BARS)]


class PictureColours(KioskTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.clips = Path(tempfile.mkdtemp(prefix="tessivo-bars-"))
        subprocess.run(["sh", str(FIXTURES / "make_colour_bars.sh"), str(cls.clips), "50"], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips, ignore_errors=True)
        super().tearDownClass()

    def play_each_clip(self, pictures):
        k = self.kiosk
        k.start_with_clips([self.clips / f"{clip}.mp4" for clip in CLIPS], "fit", "--video-pictures", pictures)
        for i, clip in enumerate(CLIPS):
            with self.subTest(clip=clip):
                want = reference_bars(self.clips / f"{clip}.rgb")
                k.scan(f"{i + 1:010d}")
                k.wait_for_log(f"Playing video: {logged_video(clip + '.mp4')}")
                # The idle screen stays until the first picture: the first
                # screenshot with the white bar is this clip's picture.
                shot = k.wait_for_screen(lambda img: close(img.getpixel((SHOWN_BAR // 2, MIDDLE_ROW)), want[0], 40),
                                         what=f"{clip} on screen")
                for bar in range(BARS):
                    got = shot.getpixel((bar * SHOWN_BAR + SHOWN_BAR // 2, MIDDLE_ROW))
                    self.assertTrue(close(got, want[bar], TOLERANCE),
                                    f"{clip}, bar {bar}: {got} on screen, ffmpeg gives {want[bar]}")
                k.wait_for_log("Stopping video playback", count=i + 1)

    def test_bgra_pictures_converted_by_the_decoder(self):
        self.play_each_clip("bgra")

    def test_yuv_pictures_converted_by_the_shader(self):
        self.play_each_clip("yuv")


if __name__ == "__main__":
    unittest.main()
