"""HDR10 and HLG clips show on screen as the ffmpeg tool's own SDR picture
of them (zscale to light, Hable's tone curve, back to BT.709), whichever
pictures the screen is given: BGRA tone-mapped by the decoder, or the YUV
planes its shader tone-maps."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from kiosk import KioskTestCase, close, logged_video

FIXTURES = Path(__file__).resolve().parents[1] / "fixtures"
CLIPS = ["hdr_pq_cll", "hdr_pq_mastering", "hdr_hlg"]
# Sixteen 32x32 patches in two rows (256x64), fitted to 1920x1080: 1920x480
# from row 300, each patch 240 on a side.
COLUMNS, PATCH, SHOWN_PATCH, TOP = 8, 32, 240, 300
CLIP_WIDTH = COLUMNS * PATCH
# Levels of 255: the mean over the patches, and the worst channel anywhere.
# The goal is 6 and 20; held tighter, because a tone map to the wrong peak
# is only 2.7 and 10 off.
MEAN_TOLERANCE, WORST_TOLERANCE = 1.5, 5


def reference_patches(rgb_path):
    """ffmpeg's tone-mapped RGB at the middle of each patch of the clip's first picture."""
    data = rgb_path.read_bytes()
    patches = []
    for row in range(2):
        for column in range(COLUMNS):
            at = ((row * PATCH + PATCH // 2) * CLIP_WIDTH + column * PATCH + PATCH // 2) * 3
            patches.append(tuple(data[at:at + 3]))
    return patches


def shown_points(patch):
    """A 5x5 grid over the inner half of a patch on screen."""
    row, column = divmod(patch, COLUMNS)
    left, top = column * SHOWN_PATCH, TOP + row * SHOWN_PATCH
    steps = [SHOWN_PATCH // 4 + i * SHOWN_PATCH // 8 for i in range(5)]
    return [(left + dx, top + dy) for dy in steps for dx in steps]


class HdrPictures(KioskTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.clips = Path(tempfile.mkdtemp(prefix="tessivo-hdr-"))
        # 5 s each: on a loaded machine a screenshot may take a while.
        subprocess.run(["sh", str(FIXTURES / "make_hdr_clips.sh"), str(cls.clips), "125"], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips, ignore_errors=True)
        super().tearDownClass()

    def play_each_clip(self, pictures):
        k = self.kiosk
        k.start_with_clips([self.clips / f"{clip}.mkv" for clip in CLIPS], "fit", "--video-pictures", pictures)
        for i, clip in enumerate(CLIPS):
            with self.subTest(clip=clip):
                want = reference_patches(self.clips / f"{clip}.rgb")
                k.scan(f"{i + 1:010d}")
                k.wait_for_log(f"Playing video: {logged_video(clip + '.mkv')}")
                try:
                    self.check_picture(clip, pictures, want)
                finally:  # the next clip's tag counts only once this one has ended
                    k.wait_for_log("Stopping video playback", count=i + 1)

    def check_picture(self, clip, pictures, want):
        # The idle screen stays until the first picture: the first screenshot
        # with the brightest grey is this clip's picture.
        brightest = shown_points(7)[12]
        shot = self.kiosk.wait_for_screen(lambda img: close(img.getpixel(brightest), want[7], 40),
                                          what=f"{clip} on screen")
        total, count, worst, worst_at = 0, 0, 0, None
        for patch, colour in enumerate(want):
            for point in shown_points(patch):
                got = shot.getpixel(point)
                for a, b in zip(got, colour):
                    total += abs(a - b)
                    count += 1
                    if abs(a - b) > worst:
                        worst, worst_at = abs(a - b), (patch, point, got, colour)
        mean = total / count
        print(f"{clip} ({pictures}): mean {mean:.2f}, worst {worst} levels from ffmpeg's tone map")
        self.assertLessEqual(mean, MEAN_TOLERANCE, f"{clip}: mean {mean:.1f} levels off")
        self.assertLessEqual(worst, WORST_TOLERANCE, f"{clip}: patch {worst_at[0]} at {worst_at[1]} shows "
                             f"{worst_at[2]}, ffmpeg gives {worst_at[3]}")

    def test_bgra_pictures_tone_mapped_by_the_decoder(self):
        self.play_each_clip("bgra")

    def test_yuv_pictures_tone_mapped_by_the_shader(self):
        self.play_each_clip("yuv")


if __name__ == "__main__":
    unittest.main()
