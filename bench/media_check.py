#!/usr/bin/env python3
"""The media check's speed on one core: the check alone (first picture, a
picture near the end) and the check with the loudness measurement, against
FFmpeg's own ebur128 filter measuring the same files (one thread), in times
real time. Files: one-minute 1080p30 H.264 with stereo AAC, made once into
FOLDER (default /var/tmp/tessivo-media-check-bench).

    cmake --preset bench && cmake --build --preset bench -j4 --target tessivo_media_check_bench
    /usr/bin/python3 bench/media_check.py [--files 4] [--runs 3] [FOLDER]
"""

import argparse
import pathlib
import statistics
import subprocess
import time

BENCH = pathlib.Path(__file__).resolve().parent.parent / "build-bench/bench/media_check/tessivo_media_check_bench"


def make(folder, count):
    folder.mkdir(parents=True, exist_ok=True)
    files = []
    for i in range(count):
        path = folder / f"clip{i}.mp4"
        if not path.exists():
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                            "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60",
                            "-f", "lavfi", "-i", f"sine=frequency={300 + 100 * i}:sample_rate=48000:duration=60",
                            "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "28",
                            "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart", str(path)], check=True)
        files.append(path)
    return files


def ffmpeg_ebur128(path):
    began = time.monotonic()
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-threads", "1", "-filter_threads", "1",
                    "-i", str(path), "-map", "0:a", "-af", "ebur128=peak=true", "-f", "null", "-"],
                   check=True, capture_output=True)
    return time.monotonic() - began


def ours(paths):
    out = subprocess.run(["taskset", "-c", "0", str(BENCH), *map(str, paths)], check=True, capture_output=True,
                         text=True).stdout
    times = {}
    for line in out.splitlines():
        name, kind, seconds, _, _ = line.split()
        times.setdefault(kind, []).append(float(seconds))
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?", default="/var/tmp/tessivo-media-check-bench")
    parser.add_argument("--files", type=int, default=4)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    files = make(pathlib.Path(args.folder), args.files)
    check, loud, reference = [], [], []
    for _ in range(args.runs):  # alternating, on a shared machine
        t = ours(files)
        check += t["check"]
        loud += [b - a for a, b in zip(t["check"], t["check+loudness"])]
        reference += [ffmpeg_ebur128(f) for f in files]
    def report(what, seconds):
        rates = sorted(60.0 / s for s in seconds)
        print(f"{what}: {statistics.median(rates):.0f}x real time (min {rates[0]:.0f}, max {rates[-1]:.0f}), "
              f"median {statistics.median(seconds) * 1000:.0f} ms a one-minute file")
    report("check, first and last pictures", check)
    report("loudness, libebur128 (ours)", loud)
    report("loudness, ffmpeg -af ebur128", reference)


if __name__ == "__main__":
    main()
