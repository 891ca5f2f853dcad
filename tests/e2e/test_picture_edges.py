"""Pictures whose width is no multiple of 16 (an odd one among them) reach
the screen whole, on both picture paths: the last columns of the picture (a red band on blue) show at
the right edge of the screen, where the decoder side once left them black or
wrote past its buffer and brought the kiosk down, and a clip stored sideways
shows them at the bottom once turned upright."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from kiosk import HEIGHT, WIDTH, KioskTestCase, logged_video

BAND = 8  # red columns at the right of each stored picture
H264 = ["-c:v", "libx264", "-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"]
# Odd sizes need a layout without subsampled chroma: 4:4:4, which the YUV
# path converts to 4:2:0 planes of its own.
VP9_444 = ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-crf", "10", "-b:v", "0",
           "-pix_fmt", "yuv444p"]
# name, stored size, rotate tag (270: turned a quarter clockwise on screen), encoding
CLIPS = [("edge_854x480.mp4", "854x480", None, H264), ("edge_426x240.mp4", "426x240", None, H264),
         ("edge_426x240_turned.mp4", "426x240", "270", H264), ("edge_427x241.webm", "427x241", None, VP9_444)]


def make_edge_clip(path, size, rotate, encoding):
    ff = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]
    stored = path.with_suffix(".stored" + path.suffix) if rotate else path
    subprocess.run([*ff, "-f", "lavfi", "-i",
                    f"color=c=blue:s={size}:r=25:d=1,format=yuv444p,"
                    f"drawbox=x=iw-{BAND}:y=0:w={BAND}:h=ih:color=red:t=fill", *encoding, str(stored)],
                   check=True)
    if rotate:  # the muxer writes the tag as a display matrix only when copying
        subprocess.run([*ff, "-i", str(stored), "-c", "copy", "-metadata:s:v:0", f"rotate={rotate}", str(path)],
                       check=True)
        stored.unlink()


def red(pixel):
    r, g, b = pixel
    return r > 180 and g < 80 and b < 80


def blue(pixel):
    r, g, b = pixel
    return b > 180 and r < 80 and g < 80


class PictureEdges(KioskTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.clips = Path(tempfile.mkdtemp(prefix="tessivo-edges-"))
        for name, size, rotate, encoding in CLIPS:
            make_edge_clip(cls.clips / name, size, rotate, encoding)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips, ignore_errors=True)
        super().tearDownClass()

    def play_each_clip(self, pictures):
        k = self.kiosk
        # Stretched over the screen: the picture's last columns (or rows,
        # turned) are the screen's.
        k.start_with_clips([self.clips / name for name, *_ in CLIPS], "stretch", "--video-pictures", pictures)
        for i, (name, _, rotate, _) in enumerate(CLIPS):
            with self.subTest(clip=name):
                k.scan(f"{i + 1:010d}")
                k.wait_for_log(f"Playing video: {logged_video(name)}")
                shot = k.wait_for_screen(lambda img: blue(img.getpixel((WIDTH // 2, HEIGHT // 2))),
                                         what=f"{name} on screen")
                # The band is at least 8 * 1920 / 854 = 17 screen pixels wide.
                if rotate:
                    edge = [(WIDTH // 2, y) for y in (HEIGHT - 1, HEIGHT - 6)]
                else:
                    edge = [(x, HEIGHT // 2) for x in (WIDTH - 1, WIDTH - 6)] + [(WIDTH - 1, 0), (WIDTH - 1, HEIGHT - 1)]
                for at in edge:
                    self.assertTrue(red(shot.getpixel(at)), f"{name}: {shot.getpixel(at)} at {at}, not the red band")
                k.wait_for_log("Stopping video playback", count=i + 1)
        self.assertIsNone(k.proc.poll(), "the kiosk is still running")

    def test_bgra_pictures_converted_by_the_decoder(self):
        self.play_each_clip("bgra")

    def test_yuv_pictures_converted_by_the_shader(self):
        self.play_each_clip("yuv")


if __name__ == "__main__":
    unittest.main()
