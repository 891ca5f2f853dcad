#!/usr/bin/env python3
"""What a visitor sees between two videos and at a video's loop point.

Play-next: one tag starts a chain of short clips (end_behavior
play_next_video, loop_playlist on) for N hand-overs; the kiosk's presentation
log says what each frame on screen showed, so the black between the last
picture of one video and the first of the next is counted exactly (frames,
and the time from the first black frame to the next video's first picture).

Loop point: one clip with a steady tone loops (hold_last_frame) under SDL's
disk audio driver; the gaps in the captured sound (runs of silence) and the
longest interval between two frames put on screen around each loop point are
reported, against the clip's frame interval.

Usage: bench/handovers.py [--handovers N] [--loops N] [BIN]"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from kiosk import Xvfb, make_clip, wait_until  # noqa: E402

CLIPS = Path(tempfile.gettempdir()) / "tessivo-handover-bench"
RATE = 44100


def clips():
    made = {}
    for name, colour, hz in [("a.mp4", "red", 440), ("b.mp4", "green", 550)]:
        path = CLIPS / name
        if not path.exists():
            make_clip(path, color=colour, tone_hz=hz, seconds=1, size="1920x1080")
        made[name] = path
    loop = CLIPS / "loop.mp4"
    if not loop.exists():
        make_clip(loop, color="blue", tone_hz=440, seconds=2, size="1920x1080")
    made["loop.mp4"] = loop
    return made


def read_frames(path):
    """(ms, what) per frame on screen."""
    if not path.exists():
        return []
    out = []
    for line in path.read_text().splitlines():
        ms, what = line.split(" ", 1)
        out.append((float(ms), what))
    return out


def run_kiosk(binary, xvfb, files, end_behavior, until, audio=None):
    work = Path(tempfile.mkdtemp(prefix="tessivo-bench-handover-"))
    (work / "videos").mkdir()
    for name in files:
        shutil.copy(clips()[name], work / "videos" / name)
    (work / "mapping.json").write_text(json.dumps({"0000000001": files[0]}))
    (work / "config.json").write_text(json.dumps({
        "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 0,
        "admin_code_enabled": True, "logo": {"path": ""},
        "playback": {"scale_mode": "stretch", "end_behavior": end_behavior, "fade_duration_ms": 0,
                     "loop_playlist": True}}))
    env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="disk" if audio else "dummy")
    if audio:
        env["SDL_DISKAUDIOFILE"] = str(work / "audio.raw")
    log_path = work / "stderr.log"
    with open(log_path, "wb") as log:
        proc = subprocess.Popen([binary, "--presentation-log", "frames.log"], cwd=work, env=env,
                                stdout=subprocess.DEVNULL, stderr=log)
    try:
        wait_until(lambda: "logo" in [w for _, w in read_frames(work / "frames.log")], what="kiosk ready")
        subprocess.run(["xdotool", "key", "--delay", "10", *"0000000001", "Return"], env=env, check=True)
        wait_until(lambda: until(read_frames(work / "frames.log")), timeout=600, interval=0.2, what="enough frames")
    finally:
        proc.terminate()
        proc.wait(timeout=30)
    frames = read_frames(work / "frames.log")
    raw = np.fromfile(work / "audio.raw", dtype="<f4") if audio else None
    shutil.rmtree(work, ignore_errors=True)
    return frames, raw


def plays_seen(frames):
    return max((int(w.split()[1]) for _, w in frames if w.startswith("video ")), default=0)


def handover_black(frames):
    """Per hand-over n -> n+1: black frames and ms from the first black one to n+1's first picture."""
    out = []
    for n in range(1, plays_seen(frames)):
        last = max(i for i, (_, w) in enumerate(frames) if w == f"video {n}")
        first_next = next(i for i, (_, w) in enumerate(frames) if w == f"video {n + 1}")
        between = frames[last + 1:first_next]
        blacks = [t for t, w in between if w == "black"]
        out.append((len(blacks), frames[first_next][0] - blacks[0] if blacks else 0.0))
    return out


def sound_gaps(raw, min_ms=1.0):
    """Runs of silence (ms) in the left channel after the sound first starts."""
    left = np.abs(raw[0::2]) > 1e-4
    on = np.nonzero(left)[0]
    if len(on) == 0:
        return []
    left = left[on[0]:on[-1] + 1]
    gaps, run = [], 0
    for loud in left:
        if loud:
            if run:
                gaps.append(run)
            run = 0
        else:
            run += 1
    # A 440 Hz sine crosses zero: silence shorter than a sample or two is the wave itself.
    return [g * 1000.0 / RATE for g in gaps if g * 1000.0 / RATE >= min_ms]


def loop_freezes(frames, clip_seconds=2.0):
    """Longest interval between two frames on screen in the 0.3 s around each loop point."""
    times = [t for t, w in frames if w == "video 1"]
    if not times:
        return []
    start = times[0]
    out = []
    k = 1
    while start + k * clip_seconds * 1000 < times[-1] - 300:
        around = [t for t in times if abs(t - (start + k * clip_seconds * 1000)) < 400]
        out.append(max(b - a for a, b in zip(around, around[1:])) if len(around) > 1 else float("nan"))
        k += 1
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--handovers", type=int, default=20)
    parser.add_argument("--loops", type=int, default=10)
    parser.add_argument("binary", nargs="?", default=str(Path(__file__).resolve().parents[1] / "build" / "tessivo"))
    args = parser.parse_args()
    args.binary = str(Path(args.binary).resolve())  # the kiosk runs in a folder of its own
    clips()
    xvfb = Xvfb().start()
    try:
        frames, _ = run_kiosk(args.binary, xvfb, ["a.mp4", "b.mp4"], "play_next_video",
                              lambda f: plays_seen(f) > args.handovers)
        black = handover_black(frames)[:args.handovers]
        with_black = [ms for n, ms in black if n]
        print(f"play-next: {len(black)} hand-overs, {sum(1 for n, _ in black if n)} with black, "
              f"{sum(n for n, _ in black)} black frames in all"
              + (f", black for {min(with_black):.1f} / {statistics.median(with_black):.1f} / "
                 f"{max(with_black):.1f} ms (min / median / max)" if with_black else ""))

        frames, raw = run_kiosk(args.binary, xvfb, ["loop.mp4"], "hold_last_frame",
                                lambda f: len(f) and f[-1][0] - next((t for t, w in f if w == "video 1"), f[-1][0])
                                > (args.loops + 0.5) * 2000, audio=True)
        gaps = sound_gaps(raw)
        freezes = loop_freezes(frames)
        print(f"loop point: {len(freezes)} loops; sound gaps >= 1 ms: {len(gaps)}"
              + (f" ({min(gaps):.1f} / {statistics.median(gaps):.1f} / {max(gaps):.1f} ms)" if gaps else "")
              + (f"; longest frame interval at the loop point {min(freezes):.1f} / {statistics.median(freezes):.1f}"
                 f" / {max(freezes):.1f} ms (frame interval 33.3 ms)" if freezes else ""))
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
