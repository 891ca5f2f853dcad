#!/usr/bin/env python3
"""Hostile logo and settings files: the frame loop's longest frame and the
kiosk's peak resident memory for each, under Xvfb at 1920x1080.

Each case starts the kiosk in a fresh folder with SPDLOG_LEVEL=debug, waits up
to --seconds for READY's equivalent (the first frame on screen, read from the
X server) and then for the logo outcome, presses Ctrl+Shift+A and Escape and
Ctrl+Q, and reads:
- the longest frame: the largest "Slow frame: N ms" debug line (frames of 8 ms
  and more are logged; none means every frame took less);
- peak memory: VmHWM, read just before quitting (or when the run was stopped);
- whether it answered: the first frame came, admin mode opened, Ctrl+Q ended it.
A run whose resident memory passes --rss-limit-mib is stopped at once.

Settings files that are not files end start-up: their row gives the time to
the exit and its status instead.

Usage: bench/hostile_files.py [--seconds S] [--rss-limit-mib M] [--only TEXT] [BIN ...]"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from hostile_files import huge_jpeg, huge_png  # noqa: E402
from kiosk import Xvfb  # noqa: E402
from PIL import Image  # noqa: E402

MINIMAL = {"video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 2000,
           "admin_code_enabled": True}


def status_kib(pid, key):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def largest_logo(path):
    """A 3840x2160 RGBA PNG: as large as a logo may be."""
    Image.linear_gradient("L").resize((3840, 2160)).convert("RGBA").save(path)


def big_mapping(path, tags=1_470_000):
    """About 50 MB: the largest mapping met in the field."""
    with open(path, "w") as f:
        f.write("{\n" + ",\n".join(f'  "{n:010d}": "exhibit video {n % 5000:05d}.mp4"' for n in range(tags))
                + "\n}")


def sparse(path):
    with open(path, "wb") as f:
        f.truncate(2 << 30)


def run(binary, display, make, name, kind, seconds, rss_limit_kib):
    folder = Path(tempfile.mkdtemp(prefix="tessivo-hostile-"))
    make(folder / name)
    if kind == "logo":
        (folder / "config.json").write_text(json.dumps({**MINIMAL, "logo": {"path": f"./{name}"}}))
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", SPDLOG_LEVEL="debug")
    log_path = folder / "stderr.log"
    started = time.monotonic()
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([str(Path(binary).resolve()), "--windowed"], cwd=folder, env=env,
                                stdout=subprocess.DEVNULL, stderr=log)
    outcome, peak = "", 0

    def text():
        return log_path.read_text(errors="replace")

    def wait(pattern, limit):
        while time.monotonic() - started < limit:
            if re.search(pattern, text()):
                return True
            if proc.poll() is not None:
                return False
            if status_kib(proc.pid, "VmRSS") > rss_limit_kib:
                return False
            time.sleep(0.02)
        return False

    def keys(*k):
        wid = subprocess.run(["xdotool", "search", "--pid", str(proc.pid)], env=env, capture_output=True,
                             text=True).stdout.split()
        if wid:
            subprocess.run(["xdotool", "key", "--window", wid[-1], *k], env=env, capture_output=True)

    if kind == "refused":
        wait("(?!)", seconds)  # until it exits, passes the memory limit or the time is up
        code = proc.poll()
        rss = status_kib(proc.pid, "VmRSS")
        if code is not None:
            outcome = f"exit {code} after {1000 * (time.monotonic() - started):.0f} ms"
        else:
            outcome = f"no exit within {seconds} s" + (f", stopped at {rss >> 10} MiB" if rss > rss_limit_kib else "")
    elif not wait(r"Logo loaded from file|logo \(\d+x\d+\)|Failed to load external logo", seconds):
        rss = status_kib(proc.pid, "VmRSS")
        outcome = f"no logo outcome within {seconds} s" + (f", stopped at {rss >> 10} MiB" if rss > rss_limit_kib else "")
    else:
        keys("ctrl+shift+a")
        admin = wait("Entering assignment mode", seconds)
        keys("Escape")
        peak = status_kib(proc.pid, "VmHWM")
        keys("ctrl+q")
        try:
            proc.wait(seconds)
            outcome = "answered keys, quit" if admin else "no admin mode"
        except subprocess.TimeoutExpired:
            outcome = "Ctrl+Q did not end it"
    peak = peak or status_kib(proc.pid, "VmHWM")
    if proc.poll() is None:
        proc.kill()
        proc.wait()
    slow = [int(m) for m in re.findall(r"Slow frame: (\d+) ms", text())]
    stalls = [int(m) for m in re.findall(r"Frame loop stalled for (\d+) ms", text())]
    longest = max(slow + stalls, default=0)
    subprocess.run(["rm", "-rf", str(folder)])
    return outcome, longest, peak


# (what, file name, kind, how it is made); kind: "logo" is the logo path in
# config.json, "start" a file the kiosk must take, "refused" one that must end start-up.
CASES = [
    ("logo: a FIFO", "logo.png", "logo", os.mkfifo),
    ("logo: a link to /dev/zero", "logo.png", "logo", lambda p: os.symlink("/dev/zero", p)),
    ("logo: PNG declaring 12000x12000", "logo.png", "logo", huge_png),
    ("logo: JPEG declaring 16000x16000", "logo.jpg", "logo", huge_jpeg),
    ("logo: none (the built-in one)", "none.png", "logo", lambda p: None),
    ("logo: PNG 3840x2160, accepted", "logo.png", "logo", largest_logo),
    ("mapping.json: 50 MB, 1.47 million tags, accepted", "mapping.json", "start", big_mapping),
    ("mapping.json: a FIFO", "mapping.json", "refused", os.mkfifo),
    ("config.json: a link to /dev/zero", "config.json", "refused", lambda p: os.symlink("/dev/zero", p)),
    ("mapping.json: sparse 2 GB", "mapping.json", "refused", sparse),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=15)
    parser.add_argument("--rss-limit-mib", type=int, default=2048)
    parser.add_argument("--only", help="the cases whose description holds this text")
    parser.add_argument("binaries", nargs="*", default=[str(Path(__file__).resolve().parents[1] / "build/tessivo")])
    args = parser.parse_args()
    xvfb = Xvfb().start()
    try:
        for binary in args.binaries:
            print(f"\n{binary}")
            print(f"| case | outcome | longest frame | peak memory |\n|---|---|---|---|")
            for what, name, kind, make in CASES:
                if args.only and args.only not in what:
                    continue
                outcome, longest, peak = run(binary, xvfb.display, make, name, kind, args.seconds,
                                             args.rss_limit_mib << 10)
                frame = f"{longest} ms" if longest else "under 8 ms"
                print(f"| {what} | {outcome} | {frame} | {peak >> 10} MiB |", flush=True)
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
