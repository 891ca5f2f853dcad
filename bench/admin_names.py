#!/usr/bin/env python3
"""Entering admin mode with 200 video names in mixed scripts, against 200
ASCII names, under Xvfb at 1920x1080.

For each run the kiosk starts on a folder of 200 empty .mp4 files and settles
on the idle screen (for mixed names: until the font atlas holding them is in,
when the kiosk bakes it ahead; at most 10 s). Then Ctrl+Shift+A is pressed.

Measured:
- the kiosk's own debug line "Key to screen: ..." for the first picture after
  the key: from the key press (X server time) to the swap of the picture that
  shows the Assign screen, and the time of the frame that swapped it (what
  it took to lay out and to render). When the frame that entered admin mode
  held its picture (glyphs still baking), the key-to-screen time covers the
  held frames too, and the frame time is only that of the last one;
- the key to the Assign screen's heading in a screenshot, polled every ~1 ms
  from outside (includes xdotool and the polling);
- resident memory (VmRSS) just before the key, its largest value sampled every
  5 ms over the 3 s after the key, and 3 s after the key; and VmHWM, the peak
  since start, at that point.

Runs alternate between the two folders; medians are quoted, with the load
average before and after.

Usage: bench/admin_names.py [--runs N] [--names N] [BIN]"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from kiosk import Xvfb  # noqa: E402

from Xlib import X, display as xdisplay  # noqa: E402

HEADING_PROBE_BOX = (700, 20, 1220, 70)
KEY_TO_SCREEN = re.compile(r"Key to screen: ([\d.]+) ms \(frame ([\d.]+) ms: ([\d.]+) ms to lay out, ([\d.]+) ms to render\)")
ATLAS_IN = "Font atlas baked again"

WORDS = ["Выставка", "Ἀθῆναι", "Hội An", "展示会", "전시회", "תערוכה", "Հայաստան", "საქართველო",
         "博物館の動画", "Музей", "Ελληνικά", "Đà Nẵng", "上海博物馆", "서울", "Ñandú", "Łódź"]


def mixed_names(n):
    return [f"{WORDS[i % len(WORDS)]} {i:03d} {WORDS[(i * 7 + 3) % len(WORDS)]}.mp4" for i in range(n)]


def ascii_names(n):
    return [f"exhibition video {i:03d} part {i % 7}.mp4" for i in range(n)]


def status_kib(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


class RssSampler(threading.Thread):
    """The largest VmRSS seen while it runs."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.running = pid, 0, True

    def run(self):
        while self.running:
            self.peak = max(self.peak, status_kib(self.pid, "VmRSS"))
            time.sleep(0.005)


def heading_shown(d):
    x0, y0, x1, y1 = HEADING_PROBE_BOX
    raw = d.screen().root.get_image(x0, y0, x1 - x0, y1 - y0, X.ZPixmap, 0xFFFFFFFF).data
    for i in range(0, len(raw), 4):
        if abs(raw[i + 2] - 255) < 40 and abs(raw[i + 1] - 255) < 40 and raw[i] < 60:
            return True
    return False


def wait_for(predicate, seconds, proc, what):
    deadline = time.monotonic() + seconds
    while not predicate():
        if proc.poll() is not None:
            raise RuntimeError(f"kiosk exited before {what}")
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def one_run(binary, disp, d, names, mixed):
    with tempfile.TemporaryDirectory() as work:
        videos = Path(work) / "videos"
        videos.mkdir()
        for name in names:
            (videos / name).write_bytes(b"")
        log_path = Path(work) / "stderr.log"
        env = dict(os.environ, DISPLAY=disp, SDL_AUDIODRIVER="dummy", SPDLOG_LEVEL="debug")
        with open(log_path, "wb") as log:
            proc = subprocess.Popen([binary], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=log)
            try:
                if not wait_for(lambda: b"logo (" in log_path.read_bytes(), 30, proc, "the idle screen"):
                    raise RuntimeError("no idle screen")
                time.sleep(3)  # start-up work after the first frame
                if mixed:
                    wait_for(lambda: ATLAS_IN.encode() in log_path.read_bytes(), 10, proc, "the atlas")
                idle_rss = status_kib(proc.pid, "VmRSS")
                before = len(log_path.read_bytes())
                sampler = RssSampler(proc.pid)
                sampler.start()
                t0 = time.monotonic()
                subprocess.run(["xdotool", "key", "ctrl+shift+a"], env=env, check=True)
                while not heading_shown(d):
                    if time.monotonic() - t0 > 30:
                        raise RuntimeError("no Assign screen")
                    time.sleep(0.001)
                shown = (time.monotonic() - t0) * 1000
                time.sleep(3)
                sampler.running = False
                sampler.join()
                admin_rss = status_kib(proc.pid, "VmRSS")
                hwm = status_kib(proc.pid, "VmHWM")
                text = log_path.read_bytes()[before:].decode(errors="replace")
                m = KEY_TO_SCREEN.search(text)
                if not m:
                    raise RuntimeError("no \"Key to screen\" line: a build from before it was logged?")
                key_to_screen, frame, layout, render = map(float, m.groups())
            finally:
                proc.terminate()
                proc.wait()
    return {"key_to_screen": key_to_screen, "frame": frame, "layout": layout, "render": render,
            "shown": shown, "idle": idle_rss / 1024, "peak": max(sampler.peak, admin_rss) / 1024,
            "admin": admin_rss / 1024, "hwm": hwm / 1024}


def load():
    return open("/proc/loadavg").read().split()[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=str(Path(__file__).resolve().parents[1] / "build-bench" / "tessivo"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--names", type=int, default=200)
    args = ap.parse_args()
    binary = str(Path(args.binary).resolve())

    load_before = load()
    xvfb = Xvfb().start()
    try:
        d = xdisplay.Display(xvfb.display)
        results = {"ascii": [], "mixed": []}
        for _ in range(args.runs):
            for kind, names in (("ascii", ascii_names(args.names)), ("mixed", mixed_names(args.names))):
                results[kind].append(one_run(binary, xvfb.display, d, names, kind == "mixed"))
    finally:
        xvfb.stop()

    def med(runs, key):
        return statistics.median(r[key] for r in runs)

    def each(runs, key, fmt="{:.0f}"):
        return ", ".join(fmt.format(r[key]) for r in runs)

    print(f"load average {load_before} before, {load()} after; {args.runs} runs of each, medians")
    for kind, runs in results.items():
        print(f"{kind}: key to screen {med(runs, 'key_to_screen'):.1f} ms ({each(runs, 'key_to_screen')}); "
              f"that frame {med(runs, 'frame'):.1f} ms ({each(runs, 'frame', '{:.1f}')}), of which "
              f"{med(runs, 'layout'):.1f} ms to lay out and {med(runs, 'render'):.1f} ms to render; "
              f"heading in a screenshot {med(runs, 'shown'):.0f} ms ({each(runs, 'shown')})")
        print(f"{' ' * len(kind)}  RSS idle {med(runs, 'idle'):.1f} MiB, largest in the 3 s after the key "
              f"{med(runs, 'peak'):.1f} (+{statistics.median(r['peak'] - r['idle'] for r in runs):.1f}), "
              f"3 s after {med(runs, 'admin'):.1f} (+{statistics.median(r['admin'] - r['idle'] for r in runs):.1f}); "
              f"VmHWM {med(runs, 'hwm'):.1f} MiB")
    a, m = results["ascii"], results["mixed"]
    print(f"mixed minus ascii: key to screen {med(m, 'key_to_screen') - med(a, 'key_to_screen'):+.1f} ms, "
          f"frame {med(m, 'frame') - med(a, 'frame'):+.1f} ms; RSS idle {med(m, 'idle') - med(a, 'idle'):+.1f} MiB, "
          f"3 s after the key {med(m, 'admin') - med(a, 'admin'):+.1f} MiB, VmHWM {med(m, 'hwm') - med(a, 'hwm'):+.1f} MiB")


if __name__ == "__main__":
    main()
