#!/usr/bin/env python3
"""Idle CPU of the kiosk with the play log and the metrics file on (the
default 15 s rewrite) against the same kiosk with both off, alternating runs
on one Xvfb. A few scans at the start of each run put lines in the play log
and counters in the metrics.

Usage: bench/play_log_and_metrics.py [--runs N] [--idle-seconds S] [BIN]"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from kiosk import Xvfb, wait_until  # noqa: E402
from file_watching import cpu_seconds  # noqa: E402


def idle_cpu(binary, xvfb, on, seconds):
    work = Path(tempfile.mkdtemp(prefix="tessivo-bench-fleet-"))
    (work / "videos").mkdir()
    args = ["--mock", "--metrics", "metrics.prom"] if on else ["--mock", "--play-log", ""]
    env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="dummy")
    log_path = work / "stderr.log"
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([binary, *args], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        wait_until(lambda: "initialized" in log_path.read_text(errors="replace"), what="kiosk ready")
        time.sleep(3)  # start-up work settles
        for n in range(5):
            subprocess.run(["xdotool", "key", "--delay", "10", *f"{n:010d}", "Return"], env=env, check=True)
        time.sleep(3)  # the start-up notice fades
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        cpu = (cpu_seconds(proc.pid) - c0) / (time.monotonic() - t0) * 100
        if on and not (work / "metrics.prom").exists():
            raise SystemExit("no metrics file written")
        return cpu
    finally:
        proc.terminate()
        proc.wait(10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--idle-seconds", type=float, default=60)
    ap.add_argument("binary", nargs="?", default=str(Path(__file__).resolve().parents[1] / "build" / "tessivo"))
    args = ap.parse_args()
    xvfb = Xvfb().start()
    figures = {False: [], True: []}
    try:
        for _ in range(args.runs):
            for on in (False, True):
                figures[on].append(idle_cpu(args.binary, xvfb, on, args.idle_seconds))
    finally:
        xvfb.stop()
    for on, label in ((False, "both off"), (True, "play log and --metrics on")):
        runs = ", ".join(f"{c:.2f}" for c in figures[on])
        print(f"{label}: median {statistics.median(figures[on]):.2f}% of a core over {args.idle_seconds:.0f} s ({runs})")
    print(f"load: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
