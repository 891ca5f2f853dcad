#!/usr/bin/env python3
"""CPU and dropped pictures of Tessivo's decode pipeline against FFmpeg's own
tools, on the same generated clips, alternating runs, medians quoted.

- tessivo: tessivo_player_bench (decode, RGBA conversion, frame pacing at
  60 Hz, audio mixing into a paced fake device); no display.
- ffmpeg -re: decode and RGBA conversion in real time, no display, no pacing
  of pictures: the floor for the same work.
- ffplay: the reference FFmpeg+SDL player, drawing 1920x1080 under Xvfb
  (llvmpipe), so it also pays for putting pictures on screen.

CPU is user+system time of the process as a percentage of one core over the
clip's duration. Needs: ffmpeg, ffplay, Xvfb.

Usage: /usr/bin/python3 bench/player/pipeline_vs_ffplay.py [--runs N] [--bench BIN]"""

import argparse
import json
import os
import re
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CLIPS = {
    "h264_aac_1080p30.mp4": ["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration={d}",
                             "-f", "lavfi", "-i", "sine=frequency=440:duration={d}",
                             "-c:v", "libx264", "-preset", "veryfast", "-b:v", "6M", "-pix_fmt", "yuv420p",
                             "-c:a", "aac"],
    "vp9_opus_720p30.webm": ["-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration={d}",
                             "-f", "lavfi", "-i", "sine=frequency=440:duration={d}",
                             "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "2M",
                             "-c:a", "libopus"],
}


def make_clips(folder, seconds):
    for name, args in CLIPS.items():
        path = folder / name
        if not path.exists():
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y",
                            *[a.format(d=seconds) for a in args], str(path)], check=True)
    return [folder / n for n in CLIPS]


def children_cpu():
    usage = os.times()  # covers children that have been waited for
    return usage.children_user + usage.children_system


def measure(cmd, env=None):
    """Runs cmd to its end; returns (CPU seconds, stdout, stderr)."""
    before = children_cpu()
    proc = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed ({proc.returncode}): {proc.stderr[-500:]}")
    return children_cpu() - before, proc.stdout, proc.stderr


def ffplay_dropped(stderr):
    found = re.findall(r"fd=\s*(\d+)", stderr)
    return int(found[-1]) if found else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=int, default=10)
    ap.add_argument("--bench", default=str(ROOT / "build-bench" / "bench" / "player" / "tessivo_player_bench"))
    ap.add_argument("--display", default=":77")
    args = ap.parse_args()

    work = Path(tempfile.gettempdir()) / "tessivo-player-bench"
    work.mkdir(exist_ok=True)
    clips = make_clips(work, args.seconds)
    xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=args.display, SDL_AUDIODRIVER="dummy")
    try:
        for clip in clips:
            results = {"tessivo": [], "ffmpeg -re": [], "ffplay": []}
            drops = {"tessivo": [], "ffplay": []}
            for _ in range(args.runs):
                cpu, out, _ = measure([args.bench, str(clip), "--with-audio"], env)
                results["tessivo"].append(100 * cpu / args.seconds)
                drops["tessivo"].append(json.loads(out)["dropped"])
                cpu, _, _ = measure(["ffmpeg", "-nostdin", "-v", "error", "-re", "-i", str(clip),
                                           "-pix_fmt", "rgba", "-f", "null", "-"], env)
                results["ffmpeg -re"].append(100 * cpu / args.seconds)
                cpu, _, err = measure(["ffplay", "-autoexit", "-x", "1920", "-y", "1080", "-left", "0",
                                             "-top", "0", "-noborder", "-stats", str(clip)], env)
                results["ffplay"].append(100 * cpu / args.seconds)
                dropped = ffplay_dropped(err)
                if dropped is not None:
                    drops["ffplay"].append(dropped)
            print(f"{clip.name} ({args.runs} runs, medians)")
            for name, values in results.items():
                line = f"  {name:<11} CPU {statistics.median(values):6.1f} % of a core"
                if drops.get(name):
                    line += f", dropped pictures {statistics.median(drops[name]):g}"
                print(line)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
