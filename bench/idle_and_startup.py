#!/usr/bin/env python3
"""Start-up time and idle CPU of the kiosk under Xvfb at 1920x1080.

Start-up: from process start to the first frame on screen (the logo's first
pixels read back from the X server), median of N runs.
Idle CPU: user+system time of the process over a minute on the idle screen,
as a percentage of one core, and its resident memory at the end.

With several binaries, their start-ups alternate run by run (one medians line
each) and the idle figures are taken of the first; --idle-seconds 0 skips them.

Usage: bench/idle_and_startup.py [--runs N] [--idle-seconds S] [BIN ...]"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from kiosk import Xvfb  # noqa: E402

from Xlib import X, display as xdisplay  # noqa: E402

LOGO_PROBE = (940, 400)  # inside the built-in logo's play sign, centred on 1920x1080
BACKGROUND = (20, 20, 30)


def pixel(d, x, y):
    raw = d.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    return raw[2], raw[1], raw[0]


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def start(binary, disp, workdir):
    env = dict(os.environ, DISPLAY=disp, SDL_AUDIODRIVER="dummy")
    return subprocess.Popen([str(Path(binary).resolve())], cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_first_frame(d, t0, proc, timeout=20.0):
    while time.monotonic() - t0 < timeout:
        try:
            p = pixel(d, *LOGO_PROBE)
        except Exception:
            p = (0, 0, 0)
        if p != (0, 0, 0) and p != BACKGROUND:
            return time.monotonic() - t0
        if proc.poll() is not None:
            raise RuntimeError("kiosk exited")
        time.sleep(0.002)
    raise RuntimeError("no frame")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaries", nargs="*",
                    default=[str(Path(__file__).resolve().parents[1] / "build-bench" / "tessivo")])
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--idle-seconds", type=float, default=60)
    args = ap.parse_args()
    binary = args.binaries[0]

    xvfb = Xvfb().start()
    try:
        d = xdisplay.Display(xvfb.display)
        startups = {b: [] for b in args.binaries}
        with tempfile.TemporaryDirectory() as work:
            for _ in range(args.runs):
                for b in args.binaries:
                    t0 = time.monotonic()
                    proc = start(b, xvfb.display, work)
                    startups[b].append(wait_first_frame(d, t0, proc))
                    proc.terminate()
                    proc.wait()
                    time.sleep(0.3)
            for b, runs in startups.items():
                print(f"{b}: startup to first idle frame: median {statistics.median(runs) * 1000:.0f} ms "
                      f"(runs: {', '.join(f'{s * 1000:.0f}' for s in runs)})")
            if args.idle_seconds <= 0:
                return

            proc = start(binary, xvfb.display, work)
            wait_first_frame(d, time.monotonic(), proc)
            time.sleep(4)  # let the start-up notice finish fading
            c0, t0 = cpu_seconds(proc.pid), time.monotonic()
            time.sleep(args.idle_seconds)
            c1, t1 = cpu_seconds(proc.pid), time.monotonic()
            rss = next(int(line.split()[1]) for line in Path(f"/proc/{proc.pid}/status").read_text().splitlines()
                       if line.startswith("VmRSS:"))
            proc.terminate()
            proc.wait()
            print(f"idle CPU over {t1 - t0:.0f} s: {100 * (c1 - c0) / (t1 - t0):.2f}% of one core; "
                  f"resident memory {rss / 1024:.0f} MiB")
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
