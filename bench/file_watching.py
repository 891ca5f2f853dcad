#!/usr/bin/env python3
"""What watching the kiosk's files costs: idle CPU while the folders are
watched, and how long the frame that applies a reload of a 20,000-tag
mapping.json takes (read and parsed off the UI thread; the frame swaps the
table in, and in admin mode also sorts the Manage list).

Frame times come from the kiosk's own "Slow frame: N ms" debug lines (frames
whose logic and layout took 8 ms or more), so a reload that shows none stalled
no frame by 8 ms.

Usage: bench/file_watching.py [--tags N] [--reloads N] [--idle-seconds S] [BIN]"""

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
from kiosk import Xvfb, wait_until  # noqa: E402


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def mapping(tags, salt):
    return json.dumps({f"{i:010d}": f"video-{(i + salt) % 50:02d}.mp4" for i in range(tags)}, indent=2)


def slow_frames(log_text):
    return [int(m) for m in re.findall(r"Slow frame: (\d+) ms", log_text)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tags", type=int, default=20000)
    ap.add_argument("--reloads", type=int, default=5)
    ap.add_argument("--idle-seconds", type=float, default=30)
    ap.add_argument("binary", nargs="?", default=str(Path(__file__).resolve().parents[1] / "build" / "tessivo"))
    args = ap.parse_args()

    xvfb = Xvfb().start()
    work = Path(tempfile.mkdtemp(prefix="tessivo-bench-watch-"))
    (work / "videos").mkdir()
    (work / "mapping.json").write_text(mapping(args.tags, 0))
    log_path = work / "stderr.log"
    env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="dummy", SPDLOG_LEVEL="info,tessivo::ui=debug")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([args.binary, "--mock", "--watch"], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        text = lambda: log_path.read_text(errors="replace")  # noqa: E731
        wait_until(lambda: "initialized" in text() and "logo" in text(), what="kiosk ready")
        time.sleep(5)  # start-up work settles
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(args.idle_seconds)
        idle = (cpu_seconds(proc.pid) - c0) / (time.monotonic() - t0) * 100
        print(f"idle CPU with the folders watched: {idle:.2f}% of a core over {args.idle_seconds:.0f} s")

        def reloads(where, salt0):
            before = len(slow_frames(text()))
            for n in range(args.reloads):
                count = text().count("was changed by another program; reloaded")
                tmp = work / ".mapping.json.bench"
                tmp.write_text(mapping(args.tags, salt0 + n + 1))
                os.rename(tmp, work / "mapping.json")
                wait_until(lambda: text().count("was changed by another program; reloaded") > count, what="reload")
                time.sleep(0.3)  # the frames after it are logged too
            frames = slow_frames(text())[before:]
            worst = f"{max(frames)} ms" if frames else "none of 8 ms or more"
            print(f"{where}: {args.reloads} reloads of {args.tags} tags, slowest frame: {worst} ({len(frames)} frames >= 8 ms)")

        reloads("idle screen", 0)
        subprocess.run(["xdotool", "key", "ctrl+shift+a"], env=env, check=True)
        wait_until(lambda: "Entering assignment mode" in text(), what="admin mode")
        time.sleep(1)
        reloads("admin mode (Manage list re-sorted)", 100)
    finally:
        proc.terminate()
        proc.wait(10)
        xvfb.stop()
    print(f"load: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")


if __name__ == "__main__":
    main()
