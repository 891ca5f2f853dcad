"""A logo or settings file that is no file, never ends, or declares more than
any kiosk should hold: the kiosk starts (or refuses to, with the reason),
answers its keys, and stays within its memory. Stalls are read from the
kiosk's own log ("Frame loop stalled for ... ms")."""

import contextlib
import json
import os
import re
import stat
import unittest
from pathlib import Path

from hostile_files import huge_jpeg, huge_png
from kiosk import WINDOWS, Kiosk, KioskTestCase, make_clip

# Idle is about 150 MiB; the old reading kept 715 MiB for the PNG, 1.1 GiB for the JPEG.
PEAK_MEMORY_LIMIT_KIB = 400 * 1024
MINIMAL = {"video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 2000,
           "admin_code_enabled": True}


class OneKioskEach(KioskTestCase):
    @contextlib.contextmanager
    def own_kiosk(self):
        """A fresh kiosk folder per case, stopped whatever the case did."""
        k = Kiosk(self.xvfb.display)
        try:
            yield k
        finally:
            k.cleanup()


def peak_memory_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


@unittest.skipIf(WINDOWS, "FIFOs, /dev/zero and /proc are Linux's")
class HostileLogo(OneKioskEach):
    def test_a_refused_logo_falls_back_and_the_frame_loop_stays_free(self):
        cases = {
            "fifo": ("Not a regular file (a FIFO)", lambda p: os.mkfifo(p)),
            "zero": ("Not a regular file (a device)", lambda p: os.symlink("/dev/zero", p)),
            "huge.png": ("picture too large: 12000x12000", huge_png),
            "huge.jpg": ("picture too large: 16000x16000", huge_jpeg),
        }
        for name, (reason, make) in cases.items():
            with self.subTest(name), self.own_kiosk() as k:
                make(k.path(name))
                k.write("config.json", json.dumps({**MINIMAL, "logo": {"path": f"./{name}"}}))
                k.start()  # the first frame is on screen, with the built-in logo
                k.wait_for_log(re.escape("Failed to load external logo: Failed to open image: " + reason))
                k.wait_for_log(r"Using embedded default logo \(1024x1024\)")
                k.focus()
                k.keys("ctrl+shift+a")
                k.wait_for_log("Entering assignment mode")
                peak = peak_memory_kib(k.proc.pid)
                k.keys("ctrl+q")
                self.assertEqual(k.wait_exit(), 0)
                self.assertNotIn("Frame loop stalled", k.log())
                self.assertLess(peak, PEAK_MEMORY_LIMIT_KIB, "KiB of peak resident memory")


@unittest.skipIf(WINDOWS, "FIFOs and /dev/zero are Linux's")
class HostileSettingsFiles(OneKioskEach):
    def test_special_settings_files_end_start_up_at_once_with_the_reason(self):
        def sparse(p):
            with open(p, "wb") as f:
                f.truncate(2 << 30)

        cases = [
            ("mapping.json", "Failed to read mapping file: ./mapping.json", "Not a regular file (a FIFO)", os.mkfifo),
            ("config.json", "Failed to read config file: ./config.json", "Not a regular file (a device)",
             lambda p: os.symlink("/dev/zero", p)),
            ("mapping.json", "Failed to read mapping file: ./mapping.json",
             "File too large: 2147483648 bytes, at most 67108864", sparse),
        ]
        for name, message, cause, make in cases:
            with self.subTest(f"{name}: {cause}"), self.own_kiosk() as k:
                make(k.path(name))
                self.assertEqual(k.run_to_exit(), 1)
                self.assertIn("Failed to initialize app: " + message, k.log())
                self.assertIn("caused by: " + cause, k.log())

    def test_a_fifo_in_place_of_mapping_json_while_running_is_never_waited_for(self):
        """A save refuses it (no file takes its place) and the keys are still answered."""
        k = self.kiosk
        make_clip(k.path("videos/alpha.mp4"), color="green", seconds=1)
        k.start()
        os.remove(k.path("mapping.json"))
        os.mkfifo(k.path("mapping.json"))
        k.focus()
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        k.tag("0004567890")
        k.wait_for_log(re.escape("Failed to save mapping: Failed to write mapping file: ./mapping.json"))
        k.wait_for_log("caused by: Not a regular file")
        k.keys("Escape")
        k.wait_for_log("Exiting assignment mode")
        k.keys("ctrl+q")
        self.assertEqual(k.wait_exit(), 0)
        self.assertTrue(stat.S_ISFIFO(os.stat(k.path("mapping.json")).st_mode))
        self.assertNotIn("Frame loop stalled", k.log())

    def test_a_name_holding_a_newline_stays_on_one_log_line(self):
        k = self.kiosk
        make_clip(k.path("videos") / "two\nlines.mp4", color="green", seconds=1)
        k.write("mapping.json", json.dumps({"0000000001": "two\nlines.mp4"}))
        k.start("--mock")
        k.focus()
        k.scan("0000000001")
        k.wait_for_log(r"Tag 0000000001 -> playing two\\nlines\.mp4")
        self.assertNotIn("\nlines.mp4", k.log())


if __name__ == "__main__":
    unittest.main()
