#!/usr/bin/env python3
"""The kiosk checking and measuring a folder of one-minute 1080p files in the
background (--media-check-normalize) while it plays one of them: the time to
check the folder, the share of a core the kiosk used meanwhile, the frames
that took 8 ms or more (its "Slow frame: N ms" debug lines: frame logic and
layout) and the pictures dropped (the metrics file), against the same
playback with the check off. The files are links to the clips of
bench/media_check.py, each under its own name.

Usage: bench/media_check_folder.py [--files 40] [CLIPS_FOLDER] [BIN]"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from kiosk import Xvfb, wait_until  # noqa: E402

ROOT = Path(__file__).resolve().parents[1]


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def metric(text, name):
    found = re.search(rf"(?m)^{name} (\S+)$", text)
    return float(found.group(1)) if found else None


def run(binary, clips, files, check, xvfb):
    work = Path(tempfile.mkdtemp(prefix="tessivo-bench-check-"))
    (work / "videos").mkdir()
    for i in range(files):
        os.link(clips[i % len(clips)], work / "videos" / f"video-{i:03d}.mp4")
    (work / "mapping.json").write_text('{"0000000001": "video-000.mp4"}')
    log_path, metrics = work / "stderr.log", work / "metrics.prom"
    env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="dummy", SPDLOG_LEVEL="info,tessivo::ui=debug")
    args = [binary, "--mock", "--metrics", str(metrics), "--metrics-interval-ms", "200"]
    if check:
        args.append("--media-check-normalize")
    with open(log_path, "wb") as log:
        proc = subprocess.Popen(args, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=log)
    text = lambda: log_path.read_text(errors="replace")  # noqa: E731
    prom = lambda: metrics.read_text() if metrics.exists() else ""  # noqa: E731
    try:
        wait_until(lambda: "initialized" in text(), what="kiosk ready")
        time.sleep(2)
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        subprocess.run(["xdotool", "key", "--delay", "10", *"0000000001", "Return"], env=env, check=True)
        wait_until(lambda: "tessivo_plays_total{" in prom(), what="the clip playing")
        if check:
            wait_until(lambda: metric(prom(), "tessivo_videos_checked") == files, timeout=1800, what="folder checked")
        else:
            time.sleep(40)
        took = time.monotonic() - t0
        cpu = (cpu_seconds(proc.pid) - c0) / took * 100
        frames = [int(m) for m in re.findall(r"Slow frame: (\d+) ms", text())]
        dropped = metric(prom(), "tessivo_dropped_pictures_total")
        slow = metric(prom(), "tessivo_slow_frames_total")
        return took, cpu, frames, dropped, slow
    finally:
        proc.terminate()
        proc.wait(timeout=30)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--files", type=int, default=40)
    ap.add_argument("clips", nargs="?", default="/var/tmp/tessivo-media-check-bench")
    ap.add_argument("binary", nargs="?", default=str(ROOT / "build" / "tessivo"))
    args = ap.parse_args()
    clips = sorted(Path(args.clips).glob("clip*.mp4"))
    if not clips:
        sys.exit("no clips: run bench/media_check.py first")
    xvfb = Xvfb().start()
    try:
        for check in (False, True):
            took, cpu, frames, dropped, slow = run(args.binary, clips, args.files, check, xvfb)
            worst = f"{max(frames)} ms" if frames else "none of 8 ms or more"
            what = f"check of {args.files} files" if check else "check off"
            print(f"{what}: {took:.1f} s, {cpu:.0f}% of a core, slowest frame {worst} "
                  f"({len(frames)} >= 8 ms, {slow:.0f} over 100 ms), {dropped:.0f} pictures dropped")
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
