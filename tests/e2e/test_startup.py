"""Start-up, quitting, the files written on first start and the idle screen."""

import os
import re
import signal
import subprocess
import threading
import time
import unittest

from pathlib import Path

from kiosk import BIN, HEIGHT, VERSION, WIDTH, WINDOWS, Kiosk, KioskTestCase, close, make_clip, region_has, wait_until

DEFAULT_CONFIG = b"""{
  "video_directory": "./videos",
  "input_timeout_ms": 50,
  "playback_cooldown_ms": 2000,
  "admin_code_enabled": true,
  "fullscreen": true,
  "mock_mode": false,
  "logo": {
    "path": "./logo.png",
    "display_mode": "centered",
    "opacity": 1.0
  },
  "playback": {
    "scale_mode": "fit",
    "end_behavior": "fade_to_logo",
    "fade_duration_ms": 3000,
    "video_order": [],
    "loop_playlist": false
  }
}"""

BACKGROUND = (20, 20, 30)
# The notice band (40, 30, 20) at alpha 200 over the background.
NOTICE_BAND = tuple(round(c * 200 / 255 + b * 55 / 255) for c, b in zip((40, 30, 20), BACKGROUND))


class FirstStart(KioskTestCase):
    def test_writes_default_files_logs_banner_and_escape_quits(self):
        k = self.kiosk
        k.start()
        self.assertEqual(k.read("config.json"), DEFAULT_CONFIG)
        self.assertEqual(k.read("mapping.json"), b"{}")
        log = k.log()
        for line in ["Starting Tessivo", f"Tessivo v{VERSION} initialized", "Video directory: ./videos",
                     "Logo path: ./logo.png", "Mock mode: false", "Using embedded default logo (1024x1024)"]:
            self.assertIn(line, log)
        self.assertLess(log.index(f"Tessivo v{VERSION} initialized"), log.index("Video directory: ./videos"))
        k.focus()
        k.keys("Escape")
        self.assertEqual(k.wait_exit(), 0)
        self.assertIn("ESC pressed in idle mode, quitting...", k.log())

    def test_leftovers_of_interrupted_saves_are_removed_at_start(self):
        k = self.kiosk
        dead = subprocess.Popen(["true"])
        dead.wait()  # its pid names no running process now
        k.write("config.json", DEFAULT_CONFIG.decode())
        stale = [f".config.json.tmp-{dead.pid}-0", f".config.json.tmp-{dead.pid}-7", f".mapping.json.tmp-{dead.pid}-1"]
        kept = [".config.json.tmp-1-0", f".other.json.tmp-{dead.pid}-0", "notes.tmp-1-1"]
        for name in stale + kept:
            k.write(name, "partial")
        k.start()
        k.wait_for_log("Removed 2 stale temporary files next to ./config.json")
        k.wait_for_log("Removed 1 stale temporary files next to ./mapping.json")
        for name in stale:
            self.assertFalse(k.path(name).exists(), name)
        for name in kept:
            self.assertTrue(k.path(name).exists(), name)

    def test_ctrl_q_quits(self):
        k = self.kiosk
        k.start("--windowed")
        k.focus()
        k.keys("ctrl+q")
        self.assertEqual(k.wait_exit(), 0)
        self.assertIn("Ctrl+Q pressed, quitting...", k.log())
        self.assertNotIn("ESC pressed", k.log())

    def test_idle_screen_shows_logo_version_and_fading_notice(self):
        k = self.kiosk
        k.start()
        # The notice is on screen for 1.8 s, then fades out by 3 s.
        first = k.wait_for_screen(lambda img: img.getpixel((5, 5)) != (0, 0, 0), what="first frame")
        self.assertTrue(close(first.getpixel((5, 5)), BACKGROUND, 2), first.getpixel((5, 5)))
        self.assertTrue(close(first.getpixel((5, HEIGHT - 30)), NOTICE_BAND, 4), first.getpixel((5, HEIGHT - 30)))
        self.assertTrue(region_has(first, (900, HEIGHT - 40, 1020, HEIGHT - 18), (255, 200, 100), 40),
                        "notice text")
        # Logo: 1024x1024 centred, shrunk to the 1080-high panel's... natural size fits: x 448..1472, y 28..1052.
        self.assertTrue(region_has(first, (700, 200, 1220, 700), (255, 110, 100), 60), "logo colours in the centre")
        self.assertTrue(close(first.getpixel((440, 540)), BACKGROUND, 2), "left of the logo is background")
        later = k.wait_for_screen(lambda img: close(img.getpixel((5, HEIGHT - 30)), BACKGROUND, 2),
                                  what="notice gone")
        later.save("/tmp/tessivo-idle.png") if os.environ.get("TESSIVO_E2E_KEEP_SHOTS") else None
        self.assertTrue(region_has(later, (700, 200, 1220, 700), (255, 110, 100), 60))
        # Version text (100, 100, 120) at alpha 180 in the bottom-right corner, once the band is gone.
        self.assertTrue(region_has(later, (WIDTH - 70, HEIGHT - 28, WIDTH - 10, HEIGHT - 10), (76, 76, 93), 12),
                        "version text")

    def test_no_notice_when_videos_exist(self):
        k = self.kiosk
        (k.path("videos")).mkdir()
        k.write("videos/clip.mp4", "not really a video")
        k.start()
        shot = k.wait_for_screen(lambda img: img.getpixel((5, 5)) != (0, 0, 0), what="first frame")
        self.assertTrue(close(shot.getpixel((5, HEIGHT - 30)), BACKGROUND, 2))


class StartupPath(unittest.TestCase):
    # A build with -DTESSIVO_MODULES=OFF links them in on purpose.
    @unittest.skipIf(os.environ.get("TESSIVO_MODULES") == "OFF", "FFmpeg, GTK and curl are linked into this build")
    def test_heavy_libraries_are_not_loaded_before_the_first_frame(self):
        # FFmpeg, GTK and curl come with the modules, loaded on first use.
        libraries = subprocess.run(["ldd", BIN], capture_output=True, text=True, check=True).stdout
        for heavy in ("libavcodec", "libavformat", "libgtk-3", "libcurl"):
            self.assertNotIn(heavy, libraries)


class CommandLine(KioskTestCase):
    def test_malformed_command_line_prints_error_and_usage_and_exits_2(self):
        for args in (["--no-such-option"], ["--config"], ["stray"], ["--windowed", "--mapping"]):
            with self.subTest(args=args):
                run = subprocess.run([BIN, *args], cwd=self.kiosk.dir, env=self.kiosk.env(), capture_output=True,
                                     text=True, timeout=60)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, "")
                self.assertIn("Usage:", run.stderr)
                self.assertIn("--config", run.stderr)
                self.assertNotIn("Starting Tessivo", run.stderr)
                self.assertEqual(sorted(os.listdir(self.kiosk.dir)), [], "no file created")

    def test_help_goes_to_standard_output(self):
        run = subprocess.run([BIN, "--help"], env=self.kiosk.env(), capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0)
        self.assertIn("RFID Video Kiosk - plays videos when tagged objects are placed on reader", run.stdout)

    def test_window_class_is_the_application_name(self):
        k = self.kiosk
        k.start()
        wm_class = subprocess.run(["xprop", "-id", k.window_id(), "WM_CLASS"], env=k.env(), capture_output=True,
                                  text=True, check=True).stdout
        # Instance name, then class: the class names the application.
        self.assertRegex(wm_class.strip(), r'^WM_CLASS\(STRING\) = "[^"]*", "Tessivo"$')


class BrokenFiles(KioskTestCase):
    def check_fails(self, message):
        code = self.kiosk.run_to_exit()
        self.assertEqual(code, 1)
        log = self.kiosk.log()
        self.assertIn(f"Failed to initialize app: {message}", log)
        if not WINDOWS:
            self.assertEqual(log.rstrip("\n").splitlines()[-1], f"Error: Failed to run application: {message}")
        else:  # where an operator finds the reason on Windows: a box, and the log it names
            self.assertIn(f"Error: Failed to run application: {message}", log)
            self.assertEqual(self.kiosk.boxes, ["Tessivo could not start"])
            self.assertIn(f'Message box "Tessivo could not start": Failed to run application: {message}', log)
            self.assertRegex(log, r"The log is in .*tessivo-e2e-[^ ]*\\tessivo\.log")
            in_file = self.kiosk.read("tessivo.log").decode(errors="replace")
            self.assertIn(f"Failed to initialize app: {message}", in_file)
            self.assertIn(f"Error: Failed to run application: {message}", in_file)

    def test_invalid_config(self):
        self.kiosk.write("config.json", "{ not json")
        self.check_fails("Failed to parse config file: ./config.json")
        self.assertFalse(self.kiosk.path("mapping.json").exists())

    def test_the_cause_follows_on_the_next_line(self):
        self.kiosk.write("config.json", '{\n  "video_directory": "./videos",\n  "input_timeout_ms": -5\n}')
        self.check_fails("Failed to parse config file: ./config.json")
        lines = self.kiosk.log().splitlines()
        at = next(i for i, line in enumerate(lines) if "Failed to initialize app: " in line)
        self.assertRegex(lines[at + 1], r"  caused by: .*input_timeout_ms.* line 3, column \d+")

    def test_invalid_mapping(self):
        self.kiosk.write("mapping.json", '["a", "b"]')
        self.check_fails("Failed to parse mapping file: ./mapping.json")

    def test_config_from_command_line(self):
        self.kiosk.write("other.json", '{"video_directory": 5}')
        code = self.kiosk.run_to_exit("--config", "other.json")
        self.assertEqual(code, 1)
        self.assertIn("Error: Failed to run application: Failed to parse config file: other.json", self.kiosk.log())


class ByteOrderMark(KioskTestCase):
    def test_files_saved_with_a_byte_order_mark_are_read_and_the_next_save_drops_it(self):
        """As Notepad's "UTF-8 with BOM" and PowerShell 5 save them."""
        k = self.kiosk
        make_clip(k.path("videos/alpha.mp4"), "red", seconds=1, size="160x120")
        (k.path("config.json")).write_bytes(b"\xef\xbb\xbf" + DEFAULT_CONFIG)
        (k.path("mapping.json")).write_bytes(b'\xef\xbb\xbf{"0000000001": "alpha.mp4"}')
        k.start()
        k.focus()
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing alpha.mp4")
        k.wait_for_log("Stopping video playback")
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        k.tag("0004567890")
        k.wait_for_log("Mapping tag 0004567890 to alpha.mp4")
        self.assertEqual(k.read("mapping.json")[:1], b"{")
        self.assertEqual(k.read("config.json")[:3], b"\xef\xbb\xbf", "config.json is saved only when a setting changes")


class SecondStart(KioskTestCase):
    def test_a_second_kiosk_in_the_same_folder_is_refused_and_a_dead_ones_lock_blocks_nothing(self):
        first = self.kiosk.start("--mock")
        second = Kiosk(self.xvfb.display, first.dir, log_name="second.log")
        self.assertEqual(second.run_to_exit("--mock"), 1)
        refused = re.search(r"Error: Tessivo is already running in this folder \(process (\d+)\)", second.log())
        self.assertIsNotNone(refused, second.log())
        if not WINDOWS:  # Wine's process ids are its own
            self.assertEqual(int(refused.group(1)), first.proc.pid)
        self.assertNotIn("Starting Tessivo", second.log())
        if WINDOWS:
            self.assertEqual(second.boxes, ["Tessivo could not start"])
        self.assertIsNone(first.proc.poll(), "the first kiosk runs on")

        # Killed as by a power cut: the next start in that folder is not blocked.
        first.proc.kill()
        first.wait_exit()
        third = Kiosk(self.xvfb.display, first.dir, log_name="third.log")
        try:
            third.start("--mock")
            third.wait_for_log("Tessivo v.* initialized")
        finally:
            third.stop()


@unittest.skipUnless(WINDOWS, "a GUI program's notices on Windows")
class WindowsNotices(KioskTestCase):
    def test_help_shows_in_a_box_without_the_readers_option_and_writes_no_log(self):
        k = self.kiosk
        self.assertEqual(k.run_to_exit("--help"), 0)
        self.assertEqual(k.boxes, ["Tessivo usage"])
        self.assertFalse(k.path("tessivo.log").exists())

    def test_malformed_option_shows_its_error_and_the_usage_and_logs_them(self):
        k = self.kiosk
        self.assertEqual(k.run_to_exit("--windowd"), 2)
        self.assertEqual(k.boxes, ["Tessivo could not start"])
        box = re.search(r'Message box "Tessivo could not start": (.*)', k.log()).group(1)
        for words in ("--windowd", "Usage:", "--config <CONFIG>", "The log is in "):
            self.assertIn(words, box)
        self.assertNotIn("--reader", box)  # Linux's input devices only
        self.assertIn("--windowd", k.read("tessivo.log").decode(errors="replace"))

    def test_no_opengl_3_driver_says_so(self):
        k = self.kiosk
        # Mesa, under Wine's opengl32, then offers what a basic display adapter does.
        self.assertEqual(k.run_to_exit("--windowed", env={"MESA_GL_VERSION_OVERRIDE": "2.1"}), 1)
        self.assertEqual(k.boxes, ["Tessivo could not start"])
        self.assertRegex(k.log(), r'Message box "Tessivo could not start": Failed to run application: Failed to create '
                                  r"OpenGL context: .* caused by: the graphics driver offers no OpenGL 3\.0")

    def test_a_working_folder_it_cannot_write_logs_to_program_data(self):
        k = self.kiosk
        # What cannot be written here: a folder where each file should be.
        (k.dir / "tessivo.log").mkdir()
        (k.dir / "config.json").mkdir()
        shared_log = Path(os.environ["WINEPREFIX"]) / "drive_c" / "ProgramData" / "Tessivo" / "tessivo.log"
        before = shared_log.read_bytes() if shared_log.exists() else b""
        self.assertEqual(k.run_to_exit(), 1)
        self.assertEqual(k.boxes, ["Tessivo could not start"])
        self.assertIn("The log is in C:\\ProgramData\\Tessivo\\tessivo.log", k.log())
        written = shared_log.read_bytes()[len(before):].decode(errors="replace")
        self.assertIn("Error: Failed to run application: Failed to read config file: ./config.json", written)


class TagInput(KioskTestCase):
    def test_reader_speed_tag_once_repeat_dropped_human_ignored(self):
        k = self.kiosk
        k.start()
        k.focus()
        k.tag("0004567890")
        k.wait_for_log(r"RFID Tag detected: 0004567890")
        k.wait_for_log(r"Unknown tag: 0004567890")
        k.tag("0004567890")  # within 2 s: dropped silently
        k.tag("1112223334")
        k.wait_for_log(r"RFID Tag detected: 1112223334")
        self.assertEqual(k.count(r"RFID Tag detected: 0004567890"), 1)
        # A person typing the same digits, well over the 50 ms gap.
        k.keys(*"5556667778", "Return", delay_ms=150)
        k.tag("9998887776")
        k.wait_for_log(r"RFID Tag detected: 9998887776")
        self.assertEqual(k.count(r"RFID Tag detected: 5556667778"), 0)

    def test_first_tag_typed_right_after_the_first_frame_plays(self):
        """Typed once, as the idle screen first shows: nothing still loading may lose or hold it."""
        k = self.kiosk
        make_clip(k.path("videos/red.mp4"), "red", seconds=2, size="160x120")
        k.write("mapping.json", '{"0000000001": "red.mp4"}')
        k.start()
        # The first frame on screen: before it, the window may not be mapped
        # yet and X delivers the keys elsewhere, as it would on a kiosk PC.
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), BACKGROUND, 2), what="first idle frame")
        k.tag("0000000001")
        k.wait_for_log(r"RFID Tag detected: 0000000001")
        k.wait_for_log(r"Tag 0000000001 -> playing red.mp4")
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), (254, 0, 0), 12), what="red picture")

    def test_tag_typed_as_the_window_appears_plays(self):
        """A visitor scanning while the kiosk starts: the tag is typed once as
        soon as the window is mapped, before anything is drawn in it. The keys
        wait in the window's queue with their X server times and must play."""
        k = self.kiosk
        make_clip(k.path("videos/red.mp4"), "red", seconds=2, size="160x120")
        k.write("mapping.json", '{"0000000001": "red.mp4"}')
        k.start(wait_ready=False)
        k.window_id(interval=0.005)
        k.tag("0000000001")
        k.wait_for_log(r"Tag 0000000001 -> playing red.mp4")
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), (254, 0, 0), 12), what="red picture")

    def test_keypad_digits_count(self):
        k = self.kiosk
        k.start()
        k.focus()
        # In a fresh X server, the X times showed up to 62 ms between the first
        # keypad key xdotool types and the next one (it presses Num Lock around
        # each): longer than a reader's gaps, so the burst would rightly not
        # count. One keypad key first, and a pause longer than the reader's
        # 50 ms after it, keep that out of the burst.
        k.keys("KP_5")
        time.sleep(0.3)
        k.keys(*[f"KP_{d}" for d in "0123456789"], "KP_Enter")
        k.wait_for_log(r"RFID Tag detected: 0123456789")

    def test_mock_single_digit_and_key_logging(self):
        k = self.kiosk
        k.start("--mock")
        self.assertIn("Mock mode: true", k.log())
        k.focus()
        k.keys("7", "Return")
        k.wait_for_log(r"RFID Tag detected: 0000000007")
        # Modifiers and Caps Lock log nothing; punctuation goes by its key name.
        k.keys("Control_L", "Shift_R", "Alt_L", "Super_L", "Caps_Lock", "Caps_Lock", "comma", "slash", "period")
        k.wait_for_log(r"Key pressed: Period")
        self.assertEqual(re.findall(r"Key pressed: (.*)", k.log()), ["Num7", "Enter", "Comma", "Slash", "Period"])

    def test_stalled_kiosk_still_reads_a_burst(self):
        """Keys that queue up while the kiosk is busy keep the times they were typed at."""
        k = self.kiosk
        k.start()
        k.focus()
        typing = threading.Thread(target=lambda: k.tag("2223334445", delay_ms=15))
        typing.start()
        time.sleep(0.04)  # the first digits are read as they come ...
        os.kill(k.proc.pid, signal.SIGSTOP)
        try:
            time.sleep(0.3)  # ... the rest queue up while the kiosk is stuck
        finally:
            os.kill(k.proc.pid, signal.SIGCONT)
        typing.join()
        k.wait_for_log(r"RFID Tag detected: 2223334445")
        # Slow typing that queues up during a stall must still not form a tag.
        os.kill(k.proc.pid, signal.SIGSTOP)
        try:
            k.keys(*"6667778889", "Return", delay_ms=70)
        finally:
            os.kill(k.proc.pid, signal.SIGCONT)
        k.tag("1231231231")
        k.wait_for_log(r"RFID Tag detected: 1231231231")
        self.assertEqual(k.count(r"RFID Tag detected: 6667778889"), 0)


if __name__ == "__main__":
    unittest.main()
