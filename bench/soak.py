#!/usr/bin/env python3
"""Soak: many play/stop cycles, admin round trips and random keys against one
kiosk under Xvfb, as weeks of visitors and an operator would.

Each cycle scans a tag (three clips in turn), waits for the video to start,
stops it early by opening admin mode (Ctrl+Shift+A), moves around in admin
mode, leaves it (Escape), then types random keys on the idle screen (digits,
letters, arrows, Enter, Tab, Backspace: never Escape or Ctrl+Q, which quit
from the idle screen). It reports the resident memory after the first cycle and
at the end, whether the kiosk crashed, and the frame-loop stalls it logged.

Usage: bench/soak.py [--cycles N] [--seed S] [BIN]"""

import argparse
import json
import random
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from kiosk import Kiosk, Xvfb, make_clip  # noqa: E402
from test_playback import config  # noqa: E402

TAGS = {"0000000001": "red.mp4", "0000000002": "green.mp4", "0000000003": "blue.mp4"}
RANDOM_KEYS = [*"0123456789abcdefxyz", "Up", "Down", "Left", "Right", "Return", "Tab", "BackSpace", "space"]
ADMIN_KEYS = ["Down", "Down", "Up", "Tab", "Right", "Left"]


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=str(Path(__file__).resolve().parents[1] / "build-bench" / "tessivo"))
    ap.add_argument("--cycles", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()

    import kiosk
    kiosk.BIN = str(Path(args.binary).resolve())
    rng = random.Random(args.seed)
    xvfb = Xvfb().start()
    k = Kiosk(xvfb.display)
    try:
        for color, name in zip(("red", "green", "blue"), TAGS.values()):
            make_clip(k.path("videos") / name, color=color, seconds=4)
        k.write("mapping.json", json.dumps(TAGS))
        k.write("config.json", config())
        k.start()
        k.focus()
        first_cycle_kib = None
        for cycle in range(args.cycles):
            tag = list(TAGS)[cycle % len(TAGS)]
            starts = k.count(r"-> playing")
            k.tag(tag)
            try:
                k.wait_for_log(r"-> playing", count=starts + 1, timeout=10)
            except AssertionError:
                pass  # a burst the busy machine broke up: the cycle goes on without a video
            admins = k.count("Admin trigger detected")
            k.keys("ctrl+shift+a")
            k.wait_for_log("Admin trigger detected", count=admins + 1)
            k.keys(*rng.sample(ADMIN_KEYS, 3))
            k.keys("Escape")
            k.keys(*[rng.choice(RANDOM_KEYS) for _ in range(rng.randrange(1, 12))])
            if k.proc.poll() is not None:
                break
            if cycle == 0:
                first_cycle_kib = resident_kib(k.proc.pid)
        alive = k.proc.poll() is None
        end_kib = resident_kib(k.proc.pid) if alive else 0
        stalls = [int(m) for m in re.findall(r"Frame loop stalled for (\d+) ms", k.log())]
        print(f"cycles: {args.cycles}, videos started: {k.count('-> playing')}, "
              f"admin round trips: {k.count('Admin trigger detected')}")
        print(f"crashed: {'no' if alive else f'yes (exit {k.proc.returncode})'}")
        if alive:
            print(f"resident memory: {first_cycle_kib / 1024:.1f} MiB after the first cycle, "
                  f"{end_kib / 1024:.1f} MiB at the end ({(end_kib - first_cycle_kib) / 1024:+.1f} MiB)")
        print(f"frame-loop stalls over 250 ms: {len(stalls)}" + (f" (longest {max(stalls)} ms)" if stalls else ""))
    finally:
        k.cleanup()
        xvfb.stop()


if __name__ == "__main__":
    main()
