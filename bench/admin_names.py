#!/usr/bin/env python3
"""Entering admin mode with 200 video names in mixed scripts, against 200
ASCII names, under Xvfb at 1920x1080.

For each run: the kiosk starts on a folder of 200 empty .mp4 files, waits on
the idle screen, and Ctrl+Shift+A is pressed. Measured: the time from the
key to the Assign screen's heading on screen, the longest frame (frame logic
and layout, from the debug line "Slow frame: ") in the 3 s after the key, and
the resident memory on the idle screen and 3 s after the key. Runs alternate
between the two folders; medians are quoted.

Usage: bench/admin_names.py [--runs N] [BIN]"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from kiosk import Xvfb  # noqa: E402

from Xlib import X, display as xdisplay  # noqa: E402

HEADING_PROBE_BOX = (700, 20, 1220, 70)
ASSIGN_HEADING = (255, 255, 0)

WORDS = ["Выставка", "Ἀθῆναι", "Hội An", "展示会", "전시회", "תערוכה", "Հայաստան", "საქართველო",
         "博物館の動画", "Музей", "Ελληνικά", "Đà Nẵng", "上海博物馆", "서울", "Ñandú", "Łódź"]


def mixed_names(n):
    return [f"{WORDS[i % len(WORDS)]} {i:03d} {WORDS[(i * 7 + 3) % len(WORDS)]}.mp4" for i in range(n)]


def ascii_names(n):
    return [f"exhibition video {i:03d} part {i % 7}.mp4" for i in range(n)]


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def heading_shown(d):
    x0, y0, x1, y1 = HEADING_PROBE_BOX
    raw = d.screen().root.get_image(x0, y0, x1 - x0, y1 - y0, X.ZPixmap, 0xFFFFFFFF).data
    for i in range(0, len(raw), 4):
        if abs(raw[i + 2] - 255) < 40 and abs(raw[i + 1] - 255) < 40 and raw[i] < 60:
            return True
    return False


def one_run(binary, disp, d, names):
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
                deadline = time.monotonic() + 30
                while b"logo (" not in log_path.read_bytes():
                    if time.monotonic() > deadline or proc.poll() is not None:
                        raise RuntimeError("no idle screen")
                    time.sleep(0.05)
                time.sleep(3)  # the player module loads a second after the first frame
                idle_rss = rss_kib(proc.pid)
                before = len(log_path.read_bytes())
                t0 = time.monotonic()
                subprocess.run(["xdotool", "key", "ctrl+shift+a"], env=env, check=True)
                while not heading_shown(d):
                    if time.monotonic() - t0 > 30:
                        raise RuntimeError("no Assign screen")
                    time.sleep(0.001)
                shown = time.monotonic() - t0
                time.sleep(3)
                admin_rss = rss_kib(proc.pid)
                text = log_path.read_bytes()[before:].decode(errors="replace")
                slow = [int(m) for m in re.findall(r"Slow frame: (\d+) ms", text)]
            finally:
                proc.terminate()
                proc.wait()
    return shown * 1000, max(slow, default=0), idle_rss / 1024, admin_rss / 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=str(Path(__file__).resolve().parents[1] / "build-bench" / "tessivo"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--names", type=int, default=200)
    args = ap.parse_args()
    binary = str(Path(args.binary).resolve())

    xvfb = Xvfb().start()
    try:
        d = xdisplay.Display(xvfb.display)
        results = {"ascii": [], "mixed": []}
        for _ in range(args.runs):
            for kind, names in (("ascii", ascii_names(args.names)), ("mixed", mixed_names(args.names))):
                results[kind].append(one_run(binary, xvfb.display, d, names))
        for kind, runs in results.items():
            shown, slow, idle, admin = zip(*runs)
            print(f"{kind:5}: key to Assign screen median {statistics.median(shown):.0f} ms "
                  f"({', '.join(f'{s:.0f}' for s in shown)}); longest frame median {statistics.median(slow)} ms "
                  f"({', '.join(map(str, slow))}); RSS idle {statistics.median(idle):.1f} MiB, "
                  f"admin {statistics.median(admin):.1f} MiB (+{statistics.median([a - i for a, i in zip(admin, idle)]):.1f})")
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
