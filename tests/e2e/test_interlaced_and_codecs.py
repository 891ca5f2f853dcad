"""Interlaced video shows without combing, one picture per field; AV1 and
ProRes play; a stream whose decoder the build lacks is named in the log."""

import json
import subprocess
import unittest

import numpy as np

from kiosk import WINDOWS, KioskTestCase, close, logged_video

BACKGROUND = (20, 20, 30)
RED = (254, 0, 0)
# A white box moving right and down on black, 720x576 with square pixels,
# shown 1:1 in the middle of the 1920x1080 screen.
CLIP_W, CLIP_H = 720, 576
LEFT, TOP = (1920 - CLIP_W) // 2, (1080 - CLIP_H) // 2
MOVING_BOX = (f"color=black:size={CLIP_W}x{CLIP_H}:rate=50:duration=4[bg];color=white:size=100x150:rate=50[box];"
              "[bg][box]overlay=x=mod(n*6\\,600):y=100+mod(n*2\\,300):shortest=1,setsar=1,format=yuv420p")


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args], check=True)


def line_differences(gray):
    """Sum of the differences between each line and the next."""
    return int(np.abs(np.diff(gray.astype(np.int32), axis=0)).sum())


def config():
    return json.dumps({
        "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 0,
        "admin_code_enabled": True, "logo": {"path": ""},
        "playback": {"scale_mode": "native", "end_behavior": "fade_to_logo", "fade_duration_ms": 0}})


class Interlaced(KioskTestCase):
    def test_a_moving_edge_shows_without_combing(self):
        k = self.kiosk
        videos = k.path("videos")
        videos.mkdir(parents=True, exist_ok=True)
        # 576i: each of the 50 progressive pictures a second becomes one field.
        ffmpeg("-f", "lavfi", "-i", MOVING_BOX, "-vf", "tinterlace=interleave_top,setfield=tff",
               "-c:v", "mpeg2video", "-q:v", "2", "-flags", "+ildct+ilme", "-top", "1", str(videos / "576i.mkv"))
        source = k.path("source.gray")
        ffmpeg("-f", "lavfi", "-i", MOVING_BOX, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", str(source))
        source_lines = line_differences(np.fromfile(source, np.uint8).reshape(CLIP_H, CLIP_W))
        k.write("config.json", config())
        k.write("mapping.json", json.dumps({"0000000001": "576i.mkv"}))
        k.start()
        k.focus()
        k.scan("0000000001")
        k.wait_for_log(f"Playing video: {logged_video('576i.mkv')}")

        def picture(img):
            return np.asarray(img.convert("L").crop((LEFT, TOP, LEFT + CLIP_W, TOP + CLIP_H)))

        def box_shown(img):  # the clip's black corner, not the idle screen, and the box
            return close(img.getpixel((LEFT + 2, TOP + CLIP_H - 3)), (0, 0, 0), 4) and \
                (picture(img) > 200).sum() > 100 * 150 // 2

        # Screenshots while the box moves: each shows one field's picture.
        for shot_number in range(4):
            shot = k.wait_for_screen(box_shown, what="the moving box")
            lines = line_differences(picture(shot))
            self.assertLess(lines, source_lines * 3 // 2,
                            f"screenshot {shot_number}: lines differ by {lines}, the source by {source_lines}")
        k.wait_for_log("Stopping video playback")


class Codecs(KioskTestCase):
    def start(self, clips):
        k = self.kiosk
        videos = k.path("videos")
        videos.mkdir(parents=True, exist_ok=True)
        mapping = {}
        for i, (name, codec_args) in enumerate(clips.items()):
            ffmpeg("-f", "lavfi", "-i", "color=c=red:s=320x240:r=25:d=2", "-f", "lavfi",
                   "-i", "sine=frequency=440:sample_rate=44100:duration=2", *codec_args, str(videos / name))
            mapping[f"{i + 1:010d}"] = name
        k.write("config.json", config())
        k.write("mapping.json", json.dumps(mapping))
        k.start()
        k.focus()
        return k

    def test_av1_and_prores_play(self):
        clips = {
            "av1.mkv": ["-c:v", "libaom-av1", "-cpu-used", "8", "-crf", "40", "-pix_fmt", "yuv420p", "-c:a", "libopus"],
            "av1_10bit.mp4": ["-c:v", "libaom-av1", "-cpu-used", "8", "-crf", "40", "-pix_fmt", "yuv420p10le",
                              "-c:a", "aac"],
            "prores.mov": ["-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le", "-c:a", "pcm_s16le"],
            "prores_4444.mov": ["-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuva444p10le",
                                "-c:a", "pcm_s16le"],
        }
        k = self.start(clips)
        for i, name in enumerate(clips):
            with self.subTest(clip=name):
                k.scan(f"{i + 1:010d}")
                k.wait_for_log(f"Playing video: {logged_video(name)}")
                k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), RED, 16), what=f"{name} in red")
                k.wait_for_log("Stopping video playback", count=i + 1)
        self.assertEqual(k.count("Failed to play video"), 0)

    def test_a_codec_this_build_cannot_decode_is_named(self):
        # AVS2 (H.264 bytes declared as it) has no decoder in either build;
        # Windows' FFmpeg has none for Theora either.
        k = self.kiosk
        videos = k.path("videos")
        videos.mkdir(parents=True, exist_ok=True)
        payload = k.path("payload.h264")
        ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1", "-c:v", "libx264", "-f", "h264",
               str(payload))
        ffmpeg("-f", "avs2", "-framerate", "25", "-i", str(payload), "-c", "copy", "-f", "mpegts",
               str(videos / "avs2.ts"))
        cases = {"avs2.ts": "avs2"}
        if WINDOWS:
            ffmpeg("-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1", "-c:v", "libtheora",
                   str(videos / "theora.mkv"))
            cases["theora.mkv"] = "theora"
        k.write("config.json", config())
        k.write("mapping.json", json.dumps({f"{i + 1:010d}": name for i, name in enumerate(cases)}))
        k.start()
        k.focus()
        for i, (name, codec) in enumerate(cases.items()):
            with self.subTest(clip=name):
                k.scan(f"{i + 1:010d}")
                k.wait_for_log(f"caused by: no decoder for {codec} in this build", count=1)
        self.assertEqual(k.count("No video stream"), 0)
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), BACKGROUND, 2), what="idle screen")


if __name__ == "__main__":
    unittest.main()
