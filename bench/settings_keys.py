#!/usr/bin/env python3
"""Frames of a burst of 20 Right presses on the Logo tab's Opacity row, under
Xvfb at 1920x1080, in the real kiosk (windowed).

For each run: the kiosk starts, admin mode is entered, the Logo tab opened,
the Opacity row selected, and Right is pressed 20 times (xdotool, 10 ms per
key, so a 60 Hz frame may show two presses). Quoted from the kiosk's debug line "Key to screen: N ms (frame F ms: ...)":
the whole frame that showed each press (layout and render, swap included),
and the time from the press to that frame on screen; medians and the longest
over all runs. Opacity starts at 0.0; the settings are saved off the UI
thread, and the run waits until 1.0 has reached config.json.

Usage: bench/settings_keys.py [--runs N] [BIN]"""

import argparse
import json
import os
import re
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

PRESSES = 20
CONFIG = {
    "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 2000,
    "admin_code_enabled": True, "fullscreen": False, "mock_mode": False,
    "logo": {"path": "", "display_mode": "centered", "opacity": 0.0},  # 20 steps of 0.05 up to 1.0
    "playback": {"scale_mode": "fit", "end_behavior": "fade_to_logo", "fade_duration_ms": 3000,
                 "video_order": [], "loop_playlist": False},
}
LINE = re.compile(r"Key to screen: ([\d.]+) ms \(frame ([\d.]+) ms")


def one_run(display):
    from kiosk import Kiosk, wait_until
    from test_settings import current_tab_marker, tab_bar_focused
    with tempfile.TemporaryDirectory(prefix="tessivo-keys-") as tmp:
        k = Kiosk(display, Path(tmp))
        k.write("config.json", json.dumps(CONFIG, indent=2))
        try:
            k.start("--windowed", env={"SPDLOG_LEVEL": "debug"})
            k.focus()
            k.keys("ctrl+shift+a")
            k.wait_for_log("Entering assignment mode")
            k.keys("Tab", "Tab")
            k.wait_for_screen(tab_bar_focused, what="Settings tab bar")
            k.keys("Right", "Return")
            k.wait_for_screen(lambda i: current_tab_marker(i) is not None, what="Logo tab")
            k.keys("Down", "Down")
            time.sleep(1)  # let the row change settle before the burst is counted
            before = len(LINE.findall(k.log()))
            k.keys(*["Right"] * PRESSES, delay_ms=10)
            wait_until(lambda: json.loads(k.read("config.json"))["logo"]["opacity"] > 0.999, what="opacity 1.0 saved")
            found = LINE.findall(k.log())[before:]
            saved = json.loads(k.read("config.json"))["logo"]["opacity"]
        finally:
            k.cleanup()
    return [(float(a), float(b)) for a, b in found], saved


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=str(Path(__file__).resolve().parents[1] / "build" / "tessivo"))
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    os.environ["TESSIVO_BIN"] = str(Path(args.binary).resolve())  # read when the harness is imported
    from kiosk import Xvfb
    xvfb = Xvfb().start()
    try:
        to_screen, frames, saved = [], [], []
        for _ in range(args.runs):
            rows, value = one_run(xvfb.display)
            to_screen += [a for a, _ in rows]
            frames += [b for _, b in rows]
            saved.append(value)
        print(f"{PRESSES} Right presses on Opacity, {args.runs} runs, {len(frames)} frames showed them: frame median {statistics.median(frames):.1f} ms, "
              f"longest {max(frames):.1f} ms; key to screen median {statistics.median(to_screen):.1f} ms, "
              f"longest {max(to_screen):.1f} ms; opacity saved {saved}")
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
