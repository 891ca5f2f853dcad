#!/usr/bin/env python3
"""Where the kiosk's resident memory goes: on the idle screen, and at the
largest resident set seen while it plays one clip (sampled every 100 ms).
Regions of /proc/PID/smaps are grouped: the heap, unnamed anonymous mappings,
System V shared memory, and each mapped file by name.

With --ffplay, ffplay's largest sample playing the same clip follows, grouped
the same way, so the memory both take from the same libraries (Mesa's
llvmpipe and LLVM, FFmpeg's and their dependencies) can be told from each
player's own.

Usage: /usr/bin/python3 bench/memory_breakdown.py [--clip 2160p30.mp4] [--bin build-bench/tessivo] [--mappings N]
       [--ffplay]
Uses the clips of bench/playback_vs_ffplay.py (made on its first run)."""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import playback_vs_ffplay as pb  # noqa: E402


def regions(pid, each=None):
    """Resident KiB per group of mappings; `each` (a list) also gets every
    mapping's (resident KiB, size KiB, name)."""
    groups = defaultdict(int)
    name = None
    size = 0
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        head = line.split()
        if not head:
            continue
        if not head[0].endswith(":") or "-" in head[0]:
            path = " ".join(head[5:]) if len(head) > 5 else ""
            if path.startswith("/SYSV"):
                name = "[sysv shm]"
            elif path.startswith("/"):
                name = os.path.basename(path)
            else:
                name = path or "[anon]"
        elif head[0] == "Size:":
            size = int(head[1])
        elif head[0] == "Rss:":
            groups[name] += int(head[1])
            if each is not None and int(head[1]) > 0:
                each.append((int(head[1]), size, name))
    return groups


def show(title, groups, top=12):
    total = sum(groups.values())
    print(f"{title}: {total / 1024:.1f} MiB resident")
    for name, kib in sorted(groups.items(), key=lambda item: -item[1])[:top]:
        print(f"  {kib / 1024:7.1f} MiB  {name}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=str(ROOT / "build-bench" / "tessivo"))
    ap.add_argument("--clip", default="2160p30.mp4")
    ap.add_argument("--mappings", type=int, default=0, help="also list this many of the largest anonymous mappings")
    ap.add_argument("--ffplay", action="store_true", help="then ffplay on the same clip")
    args = ap.parse_args()
    os.environ["TESSIVO_BIN"] = str(Path(args.bin).resolve())
    from kiosk import Xvfb  # noqa: E402

    pb.make_clips({args.clip})
    clip = pb.WORK / args.clip
    xvfb = Xvfb().start()
    try:
        with tempfile.TemporaryDirectory(prefix="tessivo-mem-") as tmp:
            workdir = Path(tmp)
            pb.kiosk_config(workdir, clip)
            k = pb.start_kiosk(args.bin, xvfb.display, workdir)
            try:
                time.sleep(4)
                pid = k.proc.pid
                show("idle", regions(pid))
                stops = k.count("Stopping video playback")
                pb.type_tag(k)
                peak, peak_total, peak_each = {}, 0, []
                end = time.monotonic() + pb.DURATION[clip.name] + 30
                while k.count("Stopping video playback") <= stops and time.monotonic() < end:
                    each = []
                    groups = regions(pid, each)
                    if sum(groups.values()) > peak_total:
                        peak, peak_total, peak_each = groups, sum(groups.values()), each
                    time.sleep(0.1)
                show(f"largest sample playing {clip.name}", peak)
                if args.mappings:
                    print("  largest anonymous mappings (resident / size, MiB):")
                    for rss, size, name in sorted((m for m in peak_each if m[2].startswith("[")), reverse=True)[:args.mappings]:
                        print(f"    {rss / 1024:7.1f} / {size / 1024:7.1f}  {name}")
                print(f"VmHWM {pb.vm_hwm_kib(pid) / 1024:.1f} MiB")
            finally:
                k.cleanup()
            if args.ffplay:
                ffplay_peak(xvfb.display, clip, workdir / "ff.raw")
    finally:
        xvfb.stop()


def ffplay_peak(display, clip, audio_file):
    proc = subprocess.Popen(pb.ffplay_cmd(clip), env=pb.ffplay_env(display, audio_file),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak, peak_total, hwm = {}, 0, 0
    try:
        while proc.poll() is None:
            try:
                groups = regions(proc.pid)
                hwm = max(hwm, pb.vm_hwm_kib(proc.pid) or 0)
            except (FileNotFoundError, ProcessLookupError):
                break
            if sum(groups.values()) > peak_total:
                peak, peak_total = groups, sum(groups.values())
            time.sleep(0.1)
    finally:
        proc.wait(60)
    show(f"ffplay, largest sample playing {clip.name}", peak)
    print(f"VmHWM {hwm / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
