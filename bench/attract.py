#!/usr/bin/env python3
"""The attract loop against the plain logo, as a visitor and the machine see it.

1. Hand-over latency: Enter to the tagged video's first picture on screen (the
   play log's `latency_ms`), scanned while the attract loop plays against
   scanned on the plain logo, at 1080p30 and 2160p30; the two kiosks take
   turns in blocks of a few scans.
2. Black frames: hand-overs attract -> tagged -> attract with show_logo
   false, counted from the presentation log: any `black` or `logo` frame
   between `attract` and `video`, or between `video` and the next `attract`.
3. CPU: process CPU over a window while the attract loop plays a 1080p30 clip,
   against the same kiosk playing the same clip as a tagged video (looping
   under hold_last_frame); runs alternate.
4. Memory: resident memory sampled every millisecond around a hand-over from
   the attract loop (its picture held while the tagged video opens) and from
   the logo, against the same kiosk playing.

Every kiosk runs under `taskset -c CORES`. Clips are made by the ffmpeg tool
into /var/tmp/tessivo-attract-bench and kept for the next run.

Usage: bench/attract.py [--only latency,black,cpu,memory] [--scans 20]
       [--handovers 100] [--cpu-runs 3] [--cpu-seconds 30] [--cores 2,3] [BIN]"""

import argparse
import json
import os
import statistics
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import kiosk  # noqa: E402
import playback_vs_ffplay as playback  # noqa: E402
from kiosk import Xvfb, make_clip, wait_until  # noqa: E402

playback.WORK = Path("/var/tmp/tessivo-attract-bench")
WORK = playback.WORK
TAG = "0000000001"
# The reader drops a tag repeated within two seconds: scans take turns between two tags of the same clip.
TAGS = [TAG, "0000000002"]
EXTRA_ENV = {}
BLOCK = 5  # scans per kiosk before the other one takes its turn


class Frames:
    """The presentation log, read as it grows: (ms, what) per frame on screen."""

    def __init__(self, path):
        self.path, self.pos, self.rest, self.lines = path, 0, "", []

    def update(self):
        if self.path.exists():
            with open(self.path) as f:
                f.seek(self.pos)
                text = f.read()
                self.pos = f.tell()
            *done, self.rest = (self.rest + text).split("\n")
            for line in done:
                ms, what = line.split(" ", 1)
                self.lines.append((float(ms), what))
        return self.lines

    def last_kind(self):
        self.update()
        return self.lines[-1][1].split()[0] if self.lines else None


def play_log(k):
    path = k.path("plays.jsonl")
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def ends(k):
    return sum(1 for e in play_log(k) if e["event"] == "end")


def latencies(k):
    return [e["latency_ms"] for e in play_log(k) if e["event"] == "scan" and "latency_ms" in e]


def start(disp, tagged, attract=None, end_behavior="fade_to_logo"):
    """A kiosk whose tag plays `tagged`; with `attract`, that clip loops between visitors."""
    k = kiosk.Kiosk(disp)
    videos = k.path("videos")
    videos.mkdir(parents=True)
    for clip in {tagged, attract} - {None}:
        os.symlink(clip, videos / clip.name)
    k.write("mapping.json", json.dumps({tag: tagged.name for tag in TAGS}))
    k.write("config.json", json.dumps({
        "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 0,
        "admin_code_enabled": True, "logo": {"path": ""},
        "playback": {"scale_mode": "fit", "end_behavior": end_behavior, "fade_duration_ms": 0}}))
    if attract:
        k.write("exhibit.json", json.dumps({"attract": {"videos": [attract.name], "show_logo": False}}))
    k.start("--presentation-log", "frames.log", env={"SDL_AUDIODRIVER": "dummy", **EXTRA_ENV})
    k.focus()
    k.frames = Frames(k.path("frames.log"))
    k.idle = "attract" if attract else "logo"
    wait_until(lambda: k.frames.last_kind() == k.idle, timeout=60, what=f"{k.idle} on screen")
    return k


def scan_and_return(k):
    """One scan; back once the video has ended and the idle picture is on screen again."""
    before = ends(k)
    k.tag(TAGS[before % 2])
    try:
        wait_until(lambda: ends(k) > before, timeout=60, interval=0.1, what="the tagged video's end")
        wait_until(lambda: k.frames.last_kind() == k.idle, timeout=60, interval=0.02, what=f"{k.idle} again")
    except AssertionError:
        print(k.log()[-2000:], k.frames.update()[-5:], file=sys.stderr)
        raise


def spread(values, unit="ms", digits=0):
    if not values:
        return "none"
    return (f"{statistics.median(values):.{digits + 1}f} {unit} (min {min(values):.{digits}f}, "
            f"max {max(values):.{digits}f}, n={len(values)})")


def load():
    return f"{os.getloadavg()[0]:.1f}"


# ----- 1. latency --------------------------------------------------------------------

def bench_latency(args, disp):
    print(f"1. Enter to first picture (play log latency_ms), {args.scans} scans each, blocks of {BLOCK} alternating")
    for res in ["1080p30", "2160p30"]:
        clip, short = WORK / f"{res}.mp4", WORK / f"short-{res}.mp4"
        found = {"attract": [], "logo": []}
        loads = [load()]
        while min(len(v) for v in found.values()) < args.scans:
            for idle in found:
                k = start(disp, short, clip if idle == "attract" else None)
                try:
                    for _ in range(min(BLOCK, args.scans - len(found[idle]))):
                        time.sleep(0.3 + 0.1 * (len(found[idle]) % 7))  # scans at different points of the loop
                        scan_and_return(k)
                    found[idle] += latencies(k)
                finally:
                    k.cleanup()
            loads.append(load())
        a, l = statistics.median(found["attract"]), statistics.median(found["logo"])
        print(f"  {res}, load {' '.join(loads)}:")
        print(f"    from the attract loop {spread(found['attract'])}")
        print(f"    from the logo         {spread(found['logo'])}")
        print(f"    difference of medians {a - l:+.1f} ms (goal: at most +5)")


# ----- 2. black frames ---------------------------------------------------------------

def black_in_handovers(frames):
    """(hand-overs in, black/logo frames in, hand-overs back, black/logo frames back)."""
    n_in = black_in = n_back = black_back = pending = 0
    last = None
    for _, what in frames:
        kind = what.split()[0]
        if kind in ("black", "logo"):
            pending += 1
        elif kind == "attract":
            if last == "video":
                n_back, black_back = n_back + 1, black_back + pending
            last, pending = "attract", 0
        elif kind == "video":
            if last == "attract":
                n_in, black_in = n_in + 1, black_in + pending
            last, pending = "video", 0
    return n_in, black_in, n_back, black_back


def bench_black(args, disp):
    attract = make_clip(WORK / "green-1080p.mp4", color="green", seconds=2, size="1920x1080") \
        if not (WORK / "green-1080p.mp4").exists() else WORK / "green-1080p.mp4"
    tagged = make_clip(WORK / "red-1080p.mp4", color="red", seconds=1, size="1920x1080") \
        if not (WORK / "red-1080p.mp4").exists() else WORK / "red-1080p.mp4"
    load0 = load()
    k = start(disp, tagged, attract)
    try:
        for i in range(args.handovers):
            time.sleep(0.1 * (i % 9))
            scan_and_return(k)
        n_in, black_in, n_back, black_back = black_in_handovers(k.frames.update())
    finally:
        k.cleanup()
    print(f"2. Black frames, load {load0} {load()}: {n_in} hand-overs attract -> tagged with {black_in} black or "
          f"logo frames; {n_back} tagged -> attract with {black_back} (goal 0)")


# ----- 3. CPU ------------------------------------------------------------------------

def cpu_run(disp, clip, tagged_run, seconds):
    """% of one core over `seconds` and frames put on screen a second, 2 s after the clip is on screen."""
    k = start(disp, clip, clip, end_behavior="hold_last_frame")
    try:
        if tagged_run:
            k.tag(TAG)
            wait_until(lambda: k.frames.last_kind() == "video", what="the tagged video")
        time.sleep(2)
        c0, t0 = playback.cpu_seconds(k.proc.pid), time.monotonic()
        time.sleep(seconds)
        c1, t1 = playback.cpu_seconds(k.proc.pid), time.monotonic()
        frames = k.frames.update()
        kind = "video" if tagged_run else "attract"
        end = frames[-1][0]
        shown = sum(1 for ms, what in frames if ms > end - seconds * 1000 and what.startswith(kind))
    finally:
        k.cleanup()
    return 100 * (c1 - c0) / (t1 - t0), shown / seconds


def bench_cpu(args, disp):
    clip = WORK / "1080p30.mp4"
    rows = {"attract loop": [], "tagged video": []}
    loads = [load()]
    for _ in range(args.cpu_runs):
        for name in rows:
            rows[name].append(cpu_run(disp, clip, name == "tagged video", args.cpu_seconds))
        loads.append(load())
    print(f"3. CPU, 1080p30, {args.cpu_seconds} s windows, {args.cpu_runs} runs each alternating, load {' '.join(loads)}:")
    for name, r in rows.items():
        cpu = [c for c, _ in r]
        print(f"    {name:13} {min(cpu):.1f} / {statistics.median(cpu):.1f} / {max(cpu):.1f} % of a core "
              f"(min / median / max; runs {[round(c, 1) for c in cpu]}), "
              f"frames on screen {[round(f, 1) for _, f in r]} a second")


# ----- 4. memory ---------------------------------------------------------------------

def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def memory_run(disp, clip, from_attract):
    """RSS (MiB): median of the second before Enter, peak from Enter to 50 ms after the first
    picture, median while playing 2 to 4 s after Enter."""
    k = start(disp, clip, clip if from_attract else None, end_behavior="hold_last_frame")
    samples, stop = [], threading.Event()

    def sample():
        while not stop.is_set():
            samples.append((time.monotonic(), rss_kib(k.proc.pid)))
            time.sleep(0.001)
    sampler = threading.Thread(target=sample)
    try:
        time.sleep(1)
        sampler.start()
        time.sleep(1.2)
        k.tag(TAG)
        enter = time.monotonic() - 0.010  # xdotool presses Enter about one delay before it exits
        wait_until(lambda: latencies(k), what="the tagged video's first picture")
        time.sleep(4.2)
        stop.set()
        sampler.join()
        first = enter + latencies(k)[0] / 1000
    finally:
        stop.set()
        k.cleanup()
    mib = [(t, r / 1024) for t, r in samples]
    idle = statistics.median(r for t, r in mib if enter - 1 <= t < enter)
    opening = max(r for t, r in mib if enter <= t <= first + 0.05)
    playing = statistics.median(r for t, r in mib if enter + 2 <= t <= enter + 4)
    return idle, opening, playing


def bench_memory(args, disp):
    clip = WORK / "1080p30.mp4"
    rows = {"from the attract": [], "from the logo": []}
    for _ in range(args.memory_runs):
        for name in rows:
            rows[name].append(memory_run(disp, clip, name == "from the attract"))
    print(f"4. Resident memory, 1080p30 tagged video, {args.memory_runs} runs each, load {load()} "
          "(MiB: idle before Enter / peak while opening / playing):")
    for name, r in rows.items():
        print(f"    {name:17} " + ", ".join(f"{i:.0f} / {o:.0f} / {p:.0f}" for i, o, p in r))
    med = {name: [statistics.median(x[i] for x in r) for i in range(3)] for name, r in rows.items()}
    decoder = med["from the attract"][0] - med["from the logo"][0]
    print(f"    one 1080p30 decoder (attract idle - logo idle): {decoder:.0f} MiB; held while opening - playing: "
          f"{med['from the attract'][1] - med['from the attract'][2]:+.0f} MiB from the attract, "
          f"{med['from the logo'][1] - med['from the logo'][2]:+.0f} MiB from the logo (goal: at most one decoder)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", default="latency,black,cpu,memory")
    parser.add_argument("--scans", type=int, default=20)
    parser.add_argument("--handovers", type=int, default=100)
    parser.add_argument("--cpu-runs", type=int, default=3)
    parser.add_argument("--cpu-seconds", type=float, default=30)
    parser.add_argument("--memory-runs", type=int, default=3)
    parser.add_argument("--cores", default="2,3", help="the two cores every kiosk is pinned to")
    parser.add_argument("binary", nargs="?", default=str(ROOT / "build" / "tessivo"))
    args = parser.parse_args()
    kiosk.BIN = str(Path(args.binary).resolve())
    kiosk.RUNNER = ["taskset", "-c", args.cores]
    parts = args.only.split(",")
    playback.make_clips({"1080p30.mp4", "2160p30.mp4"})
    print(f"kiosk pinned to cores {args.cores}; {os.cpu_count()} cores, load {load()}")
    xvfb = Xvfb().start()
    try:
        for part, run in [("latency", bench_latency), ("black", bench_black), ("cpu", bench_cpu),
                          ("memory", bench_memory)]:
            if part in parts:
                run(args, xvfb.display)
                sys.stdout.flush()
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
