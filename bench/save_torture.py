#!/usr/bin/env python3
"""kill -9 during saves, many times: after each kill the file must hold a whole
version, never older than the one before, and the hidden temporary files the
kills leave are counted; at the end the kiosk's start-up cleanup must remove
every one of them and nothing else.

    bench/save_torture.py [--kills 2000] [--folder /var/tmp]

Needs build-bench (bench/build.sh) for tessivo_save_torture_saver."""

import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
SAVER = ROOT / "build-bench" / "bench" / "settings" / "tessivo_save_torture_saver"


def check_version(text):
    data = json.loads(text)
    n = data["n"]
    if data["pad"] != "x" * ((n * 37) % 8000):
        raise ValueError(f"version {n} is not whole")
    return n


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kills", type=int, default=2000)
    parser.add_argument("--folder", default="/var/tmp")
    parser.add_argument("--saver", default=str(SAVER))
    args = parser.parse_args()

    folder = Path(tempfile.mkdtemp(prefix="tessivo-torture-", dir=args.folder))
    target = folder / "config.json"
    temp_name = re.compile(r"^\.config\.json\.tmp-\d+-\d+$")
    last = 0
    bad = 0
    started = time.monotonic()
    for _ in range(args.kills):
        saver = subprocess.Popen([args.saver, "save", str(target)])
        # Kill it in the middle of its saves, not while it is still starting:
        # wait for its first save to land, then a little more.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and saver.poll() is None:
            try:
                if check_version(target.read_text()) > last:
                    break
            except (OSError, ValueError, KeyError):
                pass
            time.sleep(0.001)
        time.sleep(random.uniform(0.0, 0.01))
        os.kill(saver.pid, signal.SIGKILL)
        saver.wait()
        if not target.exists():
            continue  # killed before its first save finished
        try:
            n = check_version(target.read_text())
        except (ValueError, KeyError) as e:
            bad += 1
            print("damaged file:", e, file=sys.stderr)
            continue
        if n < last:
            bad += 1
            print(f"went back from version {last} to {n}", file=sys.stderr)
        last = n
    elapsed = time.monotonic() - started
    others = [p.name for p in folder.iterdir() if p.name != "config.json" and not temp_name.match(p.name)]
    leftovers = [p.name for p in folder.iterdir() if temp_name.match(p.name)]
    size = sum((folder / name).stat().st_size for name in leftovers)
    removed = int(subprocess.run([args.saver, "cleanup", str(target)], check=True, capture_output=True,
                                 text=True).stdout)
    after = sorted(p.name for p in folder.iterdir())
    print(f"kills: {args.kills} in {elapsed:.0f} s, last version {last}, damaged or older files: {bad}")
    print(f"leftover temporary files: {len(leftovers)} ({size} bytes), removed by the start-up cleanup: {removed}")
    print(f"left in the folder afterwards: {after}; unexpected names: {others}")
    for p in folder.iterdir():
        p.unlink()
    folder.rmdir()
    ok = bad == 0 and removed == len(leftovers) and after == ["config.json"] and not others
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
