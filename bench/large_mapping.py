#!/usr/bin/env python3
"""Admin mode with a large mapping.json, under Xvfb at 1920x1080.

The kiosk starts on a folder of 200 empty .mp4 files and a mapping.json of
N tags (1,470,000 by default: 50 MB), and settles on the idle screen. Then:

- Ctrl+Shift+A: the longest frame (the kiosk's debug line "Slow frame: N ms",
  frame logic and layout, which is what holds the frame loop) over the 4 s
  after the key;
- a tag typed at reader speed, assigned to the selected video: the longest
  frame until mapping.json has been rewritten (at most 20 s) and 1 s after;
- Tab to the Manage screen: the process's CPU (user + system, % of one core)
  over 10 s there, and its longest frame.

Each binary is run in turn; with two, the runs alternate.

Usage: bench/large_mapping.py [--tags N] [--runs N] BIN [BIN...]"""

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

SLOW = re.compile(rb"Slow frame: (\d+) ms")


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def longest_frame(log_path, start):
    found = [int(m) for m in SLOW.findall(log_path.read_bytes()[start:])]
    return max(found, default=0)


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def write_mapping(path, tags):
    with open(path, "w") as f:
        f.write("{")
        for i in range(tags):
            f.write(("\n" if i == 0 else ",\n") + f'  "{i:010d}": "clip {i % 200:03d}.mp4"')
        f.write("\n}")


def one_run(binary, display, mapping):
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        (work / "videos").mkdir()
        for i in range(200):
            (work / "videos" / f"clip {i:03d}.mp4").write_bytes(b"")
        subprocess.run(["cp", str(mapping), str(work / "mapping.json")], check=True)
        log_path = work / "stderr.log"
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", SPDLOG_LEVEL="debug")
        xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, check=True)  # noqa: E731
        with open(log_path, "wb") as log:
            proc = subprocess.Popen([binary, "--windowed"], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                    stderr=log)
            try:
                if not wait_for(lambda: b"logo (" in log_path.read_bytes(), 60):
                    raise RuntimeError("no idle screen")
                time.sleep(5)  # start-up work after the first frame
                start = len(log_path.read_bytes())
                xdo("key", "ctrl+shift+a")
                wait_for(lambda: b"Entering assignment mode" in log_path.read_bytes()[start:], 30)
                time.sleep(4)
                enter = longest_frame(log_path, start)

                start = len(log_path.read_bytes())
                before = (work / "mapping.json").stat().st_mtime_ns
                xdo("key", "--delay", "10", *list("9999999999"), "Return")
                wait_for(lambda: (work / "mapping.json").stat().st_mtime_ns != before, 20)
                time.sleep(1)
                assign = longest_frame(log_path, start)

                xdo("key", "Tab")
                time.sleep(2)
                start = len(log_path.read_bytes())
                cpu0, t0 = cpu_seconds(proc.pid), time.monotonic()
                time.sleep(10)
                manage_cpu = (cpu_seconds(proc.pid) - cpu0) / (time.monotonic() - t0) * 100
                manage = longest_frame(log_path, start)
            finally:
                proc.terminate()
                proc.wait()
    return {"enter": enter, "assign": assign, "manage_cpu": manage_cpu, "manage": manage}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaries", nargs="+")
    ap.add_argument("--tags", type=int, default=1_470_000)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    binaries = [str(Path(b).resolve()) for b in args.binaries]
    load_before = open("/proc/loadavg").read().split()[0]
    results = {b: [] for b in binaries}
    with tempfile.TemporaryDirectory() as tmp:
        mapping = Path(tmp) / "mapping.json"
        write_mapping(mapping, args.tags)
        size = mapping.stat().st_size / 1e6
        xvfb = Xvfb().start()
        try:
            for _ in range(args.runs):
                for b in binaries:
                    results[b].append(one_run(b, xvfb.display, mapping))
        finally:
            xvfb.stop()
    print(f"{args.tags} tags ({size:.1f} MB); load average {load_before} before, "
          f"{open('/proc/loadavg').read().split()[0]} after; {args.runs} runs, medians (each run)")
    for b, runs in results.items():
        def med(key, fmt="{:.0f}"):
            return fmt.format(statistics.median(r[key] for r in runs)) + " (" + ", ".join(
                fmt.format(r[key]) for r in runs) + ")"
        print(f"{b}:\n  longest frame entering admin {med('enter')} ms, assigning {med('assign')} ms, "
              f"on Manage {med('manage')} ms; Manage screen CPU {med('manage_cpu', '{:.1f}')}% of a core")


if __name__ == "__main__":
    main()
