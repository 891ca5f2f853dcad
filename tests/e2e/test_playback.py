"""A tag plays its video full screen with sound, and every end-of-video behaviour."""

import json
import os
import subprocess
import unittest

import numpy as np

from kiosk import HEIGHT, WIDTH, KioskTestCase, close, logged_video, make_clip, wait_until

BACKGROUND = (20, 20, 30)
BLACK = (0, 0, 0)
RED = (254, 0, 0)
GREEN = (0, 128, 0)
BLUE = (0, 0, 254)


def config(**playback):
    base = {
        "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 2000,
        "admin_code_enabled": True, "logo": {"path": ""},
        "playback": {"scale_mode": "fit", "end_behavior": "fade_to_logo", "fade_duration_ms": 1000},
    }
    base["playback"].update(playback)
    return json.dumps(base)


def make_silent_clip(path, *video_args):
    """An H.264 clip without sound from the ffmpeg tool's lavfi arguments."""
    path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", *video_args,
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", str(path)], check=True)


def dominant_frequency(raw_path, skip_seconds=0.2):
    samples = np.fromfile(raw_path, dtype="<f4")
    left = samples[0::2]
    left = left[int(44100 * skip_seconds):]
    nonzero = np.nonzero(np.abs(left) > 1e-4)[0]
    if len(nonzero) < 4410:
        return None
    chunk = left[nonzero[0]:nonzero[0] + 44100]
    spectrum = np.abs(np.fft.rfft(chunk * np.hanning(len(chunk))))
    return np.argmax(spectrum) * 44100 / len(chunk)


class Playback(KioskTestCase):
    def start(self, clips, mapping, **playback):
        k = self.kiosk
        for name, args in clips.items():
            make_clip(k.path("videos") / name, **args)
        k.write("config.json", config(**playback))
        k.write("mapping.json", json.dumps(mapping))
        k.start()
        k.focus()
        return k

    def scan(self, tag):
        self.kiosk.scan(tag)

    def test_tag_plays_fitted_picture_with_its_tone_then_fades_to_logo(self):
        # Long enough that a loaded machine still plays it when the second tag comes.
        k = self.start({"red.mp4": dict(color="red", tone_hz=440, seconds=4, size="320x240")},
                       {"0000000001": "red.mp4"})
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing red.mp4")
        # 4:3 fitted to 1920x1080: 1440 wide, 240 black columns each side.
        shot = k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), RED, 12), what="red picture")
        self.assertTrue(close(shot.getpixel((239, 540)), BLACK, 2))
        self.assertTrue(close(shot.getpixel((244, 540)), RED, 12))
        self.assertTrue(close(shot.getpixel((1675, 540)), RED, 12))
        self.assertTrue(close(shot.getpixel((1681, 540)), BLACK, 2))
        self.assertTrue(close(shot.getpixel((960, 2)), RED, 12))
        # A tag while playing is only logged.
        k.scan("0000000009")
        k.wait_for_log("Tag scan ignored \\(video playing\\)")
        k.wait_for_log("Video ended, fading to logo")
        k.wait_for_log("Stopping video playback")
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), BACKGROUND, 2), what="idle screen again")
        self.assertEqual(k.count("Video ended, fading to logo"), 1)
        freq = wait_until(lambda: dominant_frequency(k.audio_path), what="sound in the disk audio file")
        self.assertAlmostEqual(freq, 440, delta=8)

    def test_native_size_picture_stands_the_right_way_round(self):
        k = self.kiosk
        # 640x480: red top-left, green top-right, blue bottom half.
        make_silent_clip(k.path("videos") / "quarters.mp4", "-i", "color=c=blue:s=640x480:r=30:d=2",
                         "-vf", "drawbox=x=0:y=0:w=320:h=240:color=red:t=fill,"
                                "drawbox=x=320:y=0:w=320:h=240:color=green:t=fill")
        self.start({}, {"0000000005": "quarters.mp4"}, scale_mode="native")
        k.scan("0000000005")
        # Native size, centred: columns 640..1279, rows 300..779.
        shot = k.wait_for_screen(lambda img: close(img.getpixel((700, 350)), RED, 12), what="red top-left")
        self.assertTrue(close(shot.getpixel((1220, 350)), GREEN, 12))
        self.assertTrue(close(shot.getpixel((960, 720)), BLUE, 12))
        self.assertTrue(close(shot.getpixel((600, 540)), BLACK, 2))
        self.assertTrue(close(shot.getpixel((960, 290)), BLACK, 2))
        self.assertTrue(close(shot.getpixel((960, 790)), BLACK, 2))

    def test_phone_video_stands_upright(self):
        k = self.kiosk
        # Stored sideways, 640x320, left half red and right half blue, with
        # the turn a phone records: upright it is 320x640, red on top.
        sideways = k.path("sideways.mp4")
        make_silent_clip(sideways, "-i", "color=c=blue:s=640x320:r=30:d=2",
                         "-vf", "drawbox=x=0:y=0:w=320:h=320:color=red:t=fill")
        k.path("videos").mkdir(parents=True, exist_ok=True)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", str(sideways), "-c", "copy",
                        "-metadata:s:v:0", "rotate=270", str(k.path("videos") / "phone.mp4")], check=True)
        self.start({}, {"0000000007": "phone.mp4"})
        k.scan("0000000007")
        # Fitted: 540x1080, columns 690..1229.
        shot = k.wait_for_screen(lambda img: close(img.getpixel((960, 270)), RED, 12), what="red on top")
        self.assertTrue(close(shot.getpixel((960, 810)), BLUE, 12))
        self.assertTrue(close(shot.getpixel((700, 270)), RED, 12))
        self.assertTrue(close(shot.getpixel((680, 540)), BLACK, 2))
        self.assertTrue(close(shot.getpixel((1240, 540)), BLACK, 2))

    # ffmpeg paints its boxes with BT.601 values; an untagged HD clip is read as BT.709.
    HD_RED, HD_GREEN, HD_BLUE, HD_WHITE = (255, 24, 0), (0, 107, 0), (0, 14, 255), (255, 254, 255)

    def larger_than_screen(self, scale_mode):
        """Starts the kiosk with a 2560x1440 clip in four colours (red, green /
        blue, white) on tag 0000000006 and plays it."""
        k = self.kiosk
        make_silent_clip(k.path("videos") / "large.mp4", "-i", "color=c=blue:s=2560x1440:r=30:d=2",
                         "-vf", "drawbox=x=0:y=0:w=1280:h=720:color=red:t=fill,"
                                "drawbox=x=1280:y=0:w=1280:h=720:color=green:t=fill,"
                                "drawbox=x=1280:y=720:w=1280:h=720:color=white:t=fill")
        self.start({}, {"0000000006": "large.mp4"}, scale_mode=scale_mode)
        k.scan("0000000006")
        return k

    def quadrants_meet_at(self, k, x, y):
        """Waits for the large clip's red quadrant just above-left of (x, y),
        checks the other three around that point and returns the screenshot."""
        shot = k.wait_for_screen(lambda img: close(img.getpixel((x - 20, y - 20)), self.HD_RED, 16),
                                 what="red top-left")
        self.assertTrue(close(shot.getpixel((x + 20, y - 20)), self.HD_GREEN, 16))
        self.assertTrue(close(shot.getpixel((x - 20, y + 20)), self.HD_BLUE, 16))
        self.assertTrue(close(shot.getpixel((x + 20, y + 20)), self.HD_WHITE, 16))
        return shot

    def test_picture_larger_than_the_screen_is_fitted_whole(self):
        # Converted to 1920x1080 before it reaches the screen: quadrants meet at the centre.
        k = self.larger_than_screen("fit")
        shot = self.quadrants_meet_at(k, 960, 540)
        self.assertTrue(close(shot.getpixel((2, 2)), self.HD_RED, 16))
        self.assertTrue(close(shot.getpixel((WIDTH - 3, HEIGHT - 3)), self.HD_WHITE, 16))

    def test_native_size_keeps_a_larger_picture_one_to_one(self):
        # Centred across, top at the screen's top: the quadrants meet at (960, 720).
        k = self.larger_than_screen("native")
        self.quadrants_meet_at(k, 960, 720)

    def test_fade_to_black_leaves_a_black_screen(self):
        k = self.start({"green.mp4": dict(color="green", tone_hz=660, seconds=1)}, {"0000000002": "green.mp4"},
                       end_behavior="fade_to_black", fade_duration_ms=500, scale_mode="stretch")
        k.scan("0000000002")
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), GREEN, 12), what="stretched green picture")
        k.wait_for_log("Video ended, fading to black")
        k.wait_for_log("Stopping video playback")
        shot = k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), BLACK, 2), what="black idle")
        self.assertTrue(close(shot.getpixel((WIDTH - 30, HEIGHT - 18)), BLACK, 2), "no version text")

    def test_play_next_walks_the_folder_then_idles(self):
        clips = {n: dict(color=c, tone_hz=f, seconds=1) for n, c, f in
                 [("a.mp4", "red", 440), ("b.mp4", "green", 550), ("c.mp4", "blue", 660)]}
        k = self.start(clips, {"0000000001": "a.mp4"}, end_behavior="play_next_video")
        k.scan("0000000001")
        k.wait_for_log("Playing next video: b.mp4")
        k.wait_for_log("Playing next video: c.mp4")
        k.wait_for_log("Stopping video playback")
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), BACKGROUND, 2), what="idle after c")
        self.assertEqual(k.count("Playing next video: a.mp4"), 0)

    def test_play_next_wraps_with_loop_playlist(self):
        clips = {n: dict(color=c, seconds=1) for n, c in [("a.mp4", "red"), ("b.mp4", "green")]}
        k = self.start(clips, {"0000000002": "b.mp4"}, end_behavior="play_next_video", loop_playlist=True)
        k.scan("0000000002")
        k.wait_for_log("Playing next video: a.mp4")
        k.wait_for_log("Playing next video: b.mp4")
        k.wait_for_log("Playing next video: a.mp4", count=2)

    def test_hold_last_frame_repeats_the_video(self):
        k = self.kiosk
        # Red for the first half, blue for the second: red after blue means it started over.
        make_silent_clip(k.path("videos") / "redblue.mp4", "-i",
                         "color=c=red:s=320x240:r=30:d=0.7[a];color=c=blue:s=320x240:r=30:d=0.7[b];[a][b]concat")
        self.start({}, {"0000000001": "redblue.mp4"}, end_behavior="hold_last_frame")
        k.scan("0000000001")
        k.wait_for_log("Playing video: " + logged_video("redblue.mp4"))
        for _ in range(2):
            k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), BLUE, 12), what="blue half")
            k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), RED, 12), what="red again")
        k.scan("0000000003")
        k.wait_for_log("Tag scan ignored \\(video playing\\)")
        self.assertEqual(k.count("Stopping video playback"), 0)
        self.assertEqual(k.count("Video ended"), 0)

    def test_clip_shorter_than_the_fade_plays_on_under_it(self):
        k = self.kiosk
        # Red then blue, 0.3 s each, with a 440 Hz tone: a picture that changes within each pass.
        path = k.path("videos") / "short.mp4"
        path.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "color=c=red:s=320x240:r=30:d=0.3[a];color=c=blue:s=320x240:r=30:d=0.3[b];[a][b]concat",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.6",
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                        "-shortest", str(path)], check=True)
        self.start({}, {"0000000001": "short.mp4"}, fade_duration_ms=5000, scale_mode="stretch")
        self.scan("0000000001")
        k.wait_for_log("Video ended, fading to logo")
        heard_from = k.audio_path.stat().st_size
        # Two passes after the end was noticed: the picture keeps changing under the fade.
        centre = self.pixel_reader(960, 540)
        changes = []
        wait_until(lambda: self.colour_changes(centre, changes) >= 4, interval=0.002, what="two more passes")
        samples = np.fromfile(k.audio_path, dtype="<f4", offset=heard_from)
        self.assertGreater(np.count_nonzero(np.abs(samples) > 0.01), 44100 // 2, "the tone goes on under the fade")
        k.wait_for_log("Stopping video playback")
        self.assertEqual(k.count("Video ended"), 1, "the end is noticed once")


    @staticmethod
    def colour_changes(read, changes):
        """Records each change between red and blue; returns how many so far."""
        p = read()
        colour = "red" if close(p, RED, 12) else "blue" if close(p, BLUE, 12) else None
        if colour and (not changes or changes[-1] != colour):
            changes.append(colour)
        return len(changes)

    def test_a_source_that_never_answers_leaves_screen_and_reader_working(self):
        k = self.kiosk
        make_clip(k.path("videos") / "red.mp4", color="red", seconds=1)
        os.mkfifo(k.path("videos") / "clip.mp4")  # a stalled share looks like this: opens, sends nothing
        self.start({}, {"0000000001": "clip.mp4", "0000000002": "red.mp4"}, scale_mode="stretch")
        self.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing clip.mp4")
        # While it opens, keys are still read and the idle screen is still drawn.
        self.scan("0000000002")
        k.wait_for_log("Tag scan ignored \\(video playing\\)")
        self.assertEqual(k.count("Failed to play video"), 0, "the tag was read before the open gave up")
        self.assertTrue(close(k.screenshot().getpixel((5, 5)), BACKGROUND, 2), "the idle screen stays")
        k.wait_for_log("Failed to play video: Failed to create video player for: ./videos/clip.mp4")
        self.scan("0000000002")
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), RED, 12), what="the next tag's video")

    def test_idle_screen_stays_until_the_first_picture(self):
        """No black frame between the idle screen and the video's first picture."""
        k = self.start({"red.mp4": dict(color="red", seconds=1, size="320x180"),
                        "warm.mp4": dict(color="blue", seconds=0.3)},
                       {"0000000001": "red.mp4", "0000000002": "warm.mp4"}, scale_mode="stretch", fade_duration_ms=0)
        # A first video loads the player, so the measured tag is read the first time.
        self.scan("0000000002")
        k.wait_for_log("Stopping video playback")
        corner = self.pixel_reader(5, 5)
        wait_until(lambda: close(corner(), BACKGROUND, 2), what="idle screen")
        seen = []
        k.tag("0000000001")
        wait_until(lambda: seen.append(corner()) or close(seen[-1], RED, 12), interval=0.001, what="red picture")
        flashes = [p for p in seen if not close(p, BACKGROUND, 2) and not close(p, RED, 12)]
        self.assertEqual(flashes, [], "only the idle screen, then the picture")

    def test_deleted_video_file_stays_idle(self):
        k = self.start({}, {"0000000004": "gone.mp4"})
        k.scan("0000000004")
        k.wait_for_log("Video file not found: ./videos/gone.mp4")
        self.assertEqual(k.count("Playing video"), 0)
        self.assertTrue(close(k.screenshot().getpixel((5, 5)), BACKGROUND, 2))


if __name__ == "__main__":
    unittest.main()
