#!/usr/bin/env python3
"""Playback of the real kiosk against ffplay under Xvfb at 1920x1080, on the
same clips made by the ffmpeg tool, alternating runs, medians quoted.

1. latency: tag to first picture, kiosk already running (Enter typed by
   xdotool to the first change of the centre pixel); for ffplay, process start
   to its first picture (it has no "already running" state).
2. cpu: CPU (user+sys, % of one core over the clip), dropped pictures and
   peak memory on 1080p30, 1080p60 and 2160p30, for the kiosk, ffplay and mpv
   (`--vo=x11` and `--vo=gpu`), and a second kiosk build if `--before` names
   one (the build before a change, run alternately in the same run). An
   interlaced clip (1080i25.ts, MPEG-2, asked for with --clips) also runs mpv
   `--vo=x11 --deinterlace=yes`: the kiosk deinterlaces it, to 50 pictures a
   second, where ffplay and mpv by default show the 25 woven ones.
3. sync: a 60 s clip that flashes white and beeps once a second; flashes are
   timed by polling the screen, beeps by timing the growth of SDL's disk audio
   file (SDL_AUDIODRIVER=disk writes each mixed device buffer when the player
   fills it, paced in real time; see byte_time).
4. memory: peak RSS (VmHWM) on 1080p30; RSS growth over play/stop cycles of
   the player without sound (tessivo_player_bench --cycles).

Usage: /usr/bin/python3 bench/playback_vs_ffplay.py [--only latency,cpu,sync,memory]
       [--clips 1080p30.mp4,1080p60.mp4,2160p30.mp4] (of the cpu part; also 1366x768p30.mp4, 720p30.mp4, 576p25.mp4,
       2160p30-hdr10.mkv, which is HDR10, and 1080i25.ts, which is interlaced)
       [--latency-clips 1080p30.mp4,2160p30.mp4]
       [--bin build-bench/tessivo] [--bin-args "--video-pictures yuv"] [--before OTHER/tessivo] [--no-mpv]
       [--bench build-bench/bench/player/tessivo_player_bench]
Needs ffmpeg, ffplay, mpv, Xvfb, xdotool, python3-xlib, numpy."""

import argparse
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from Xlib import X, display as xdisplay  # noqa: E402

WORK = Path(tempfile.gettempdir()) / "tessivo-playback-bench"
ENCODE = ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "60",
          "-c:a", "aac", "-b:a", "128k", "-ar", "44100", "-ac", "2"]
BEEP = "if(lt(mod(t\\,1)\\,0.1)\\,0.5*sin(2*PI*1000*t)\\,0)"
CLIPS = {  # name: (ffmpeg input and filter arguments, video bit rate)
    "1080p30.mp4": (["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=20",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20"], "8M"),
    "1080p60.mp4": (["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60:duration=20",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20"], "12M"),
    "2160p30.mp4": (["-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=10",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10"], "25M"),
    # A width no multiple of 16 (1366 = 85 x 16 + 6): converted rows padded.
    "1366x768p30.mp4": (["-f", "lavfi", "-i", "testsrc2=size=1366x768:rate=30:duration=20",
                         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20"], "5M"),
    # Smaller than the screen: scaled up to it.
    "720p30.mp4": (["-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=20",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20"], "4M"),
    # PAL widescreen: 720x576 of wide pixels (64:45), shown 1024x576 and scaled.
    "576p25.mp4": (["-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=20",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                    "-vf", "setsar=64/45"], "2500k"),
    # HDR10: 10-bit HEVC in BT.2020 with PQ and its light levels, tone-mapped by the players.
    "2160p30-hdr10.mkv": (["-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=10",
                           "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10"], "20M"),
    # 50 fields a second, each a picture of its own, woven into 25 and coded
    # interlaced (top field first), as broadcast and archive transfers are.
    "1080i25.ts": (["-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=50:duration=20",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                    "-vf", "tinterlace=interleave_top,setfield=tff"], "15M"),
    # White for the first 100 ms of every second, a 1 kHz beep over the same 100 ms.
    "flashbeep.mp4": (["-f", "lavfi", "-i", "color=c=black:size=1920x1080:rate=30:duration=60",
                       "-f", "lavfi", "-i", f"aevalsrc={BEEP}|{BEEP}:s=44100:d=60",
                       "-vf", "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t,1),0.1)'"], "2M"),
}
DURATION = {"1080p30.mp4": 20, "1080p60.mp4": 20, "2160p30.mp4": 10, "1366x768p30.mp4": 20, "720p30.mp4": 20,
            "576p25.mp4": 20, "2160p30-hdr10.mkv": 10,
            "1080i25.ts": 20, "flashbeep.mp4": 60}
# Clips coded otherwise than ENCODE.
ENCODE_OF = {
    "1080i25.ts": ["-c:v", "mpeg2video", "-flags", "+ildct+ilme", "-top", "1", "-g", "12",
                   "-c:a", "mp2", "-b:a", "192k", "-ar", "44100", "-ac", "2"],
    "2160p30-hdr10.mkv": ["-pix_fmt", "yuv420p10le", "-c:v", "libx265", "-preset", "ultrafast", "-g", "60",
                          "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
                          "-x265-params",
                          "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:"
                          "master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50):"
                          "max-cll=1000,400",
                          "-c:a", "aac", "-b:a", "128k", "-ar", "44100", "-ac", "2"],
}
TAG = "0000000001"
CENTRE = (960, 540)


def make_clips(names):
    WORK.mkdir(exist_ok=True)
    for name, (inputs, rate) in CLIPS.items():
        if name in names and not (WORK / name).exists():
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *inputs, *ENCODE_OF.get(name, ENCODE),
                            "-b:v", rate,
                            str(WORK / name)], check=True)
    # The first 2 s of each clip (stream copy, same encoding) for the latency
    # runs, so each run ends quickly.
    for name in CLIPS:
        short = WORK / f"short-{name}"
        if name in names and not short.exists():
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", str(WORK / name), "-t", "2",
                            "-c", "copy", str(short)], check=True)


# ----- probes ------------------------------------------------------------------------

def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def vm_hwm_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return None


class Screen:
    def __init__(self, disp):
        self.d = xdisplay.Display(disp)
        self.root = self.d.screen().root

    def pixel(self, x=CENTRE[0], y=CENTRE[1]):
        raw = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return raw[2], raw[1], raw[0]


def close(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


# ----- players -----------------------------------------------------------------------

def kiosk_config(workdir, clip, fade_ms=200):
    (workdir / "videos").mkdir(parents=True, exist_ok=True)
    target = workdir / "videos" / clip.name
    if not target.exists():
        os.symlink(clip, target)
    (workdir / "mapping.json").write_text(json.dumps({TAG: clip.name}))
    (workdir / "config.json").write_text(json.dumps({
        "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 500,
        "admin_code_enabled": True, "logo": {"path": ""},
        "playback": {"scale_mode": "fit", "end_behavior": "fade_to_logo", "fade_duration_ms": fade_ms}}))


def start_kiosk(binary, disp, workdir, debug=False, extra=()):
    """`extra`: options for this start, e.g. ("--video-pictures", "yuv")."""
    import kiosk  # noqa: E402
    kiosk.BIN = str(Path(binary).resolve())
    k = kiosk.Kiosk(disp, workdir)
    k.start(*extra, env={"SPDLOG_LEVEL": "tessivo::player=debug"} if debug else None)
    k.focus()
    return k


def ffplay_cmd(clip):
    return ["ffplay", "-autoexit", "-x", "1920", "-y", "1080", "-left", "0", "-top", "0", "-noborder",
            "-stats", str(clip)]


# mpv prints its drop counters on a status line that ends with the file; a
# script keeps their last values and prints them as mpv quits.
MPV_STATS_SCRIPT = """
local dropped, decoder_dropped = 0, 0
mp.observe_property("frame-drop-count", "number", function(_, v) if v then dropped = v end end)
mp.observe_property("decoder-frame-drop-count", "number", function(_, v) if v then decoder_dropped = v end end)
mp.register_event("shutdown", function()
    io.stderr:write(string.format("BENCH-STATS dropped=%d decoder-dropped=%d\\n", dropped, decoder_dropped))
end)
"""


def mpv_cmd(clip, vo, script, extra=()):
    """mpv as a user would run it, in the same borderless 1920x1080 window at 0,0
    as ffplay; --gpu-sw lets its GPU output run on Mesa's software renderer,
    which it refuses otherwise. Sound goes nowhere (mpv has no SDL output);
    its null output still paces playback."""
    extra = [*(["--gpu-sw"] if vo == "gpu" else []), *extra]
    return ["mpv", "--no-config", f"--vo={vo}", *extra, "--ao=null", "--geometry=1920x1080+0+0", "--no-border",
            "--no-osc", f"--script={script}", str(clip)]


def mpv_dropped(stderr):
    found = re.findall(r"BENCH-STATS dropped=(\d+) decoder-dropped=(\d+)", stderr)
    return sum(map(int, found[-1])) if found else None


def ffplay_env(disp, audio_file):
    return dict(os.environ, DISPLAY=disp, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=str(audio_file))


def ffplay_dropped(stderr):
    found = re.findall(r"fd=\s*(\d+)", stderr)
    return int(found[-1]) if found else None


def kiosk_stats(log):
    found = re.findall(r"Playback statistics: (\d+) frames shown, (\d+) dropped", log)
    return tuple(map(int, found[-1])) if found else (None, None)


def type_tag(k):
    """Types the tag in one xdotool call; returns the time of Enter. xdotool holds
    each key for about --delay (press, delay/2, release, delay/2), so Enter is
    pressed about 10 ms before it exits (measured: one key takes --delay plus
    start-up)."""
    k.keys(*list(TAG), "Return")
    return time.monotonic() - 0.010


# ----- 1. latency --------------------------------------------------------------------

BLACK = (0, 0, 0)


def wait_change(screen, t0, before, timeout=10.0, blacks=None):
    """Polls the centre pixel; returns, in seconds after t0, its first change from
    `before` and its first picture: a colour that is neither `before` nor black
    (a new window may clear to black first). Appends to `blacks` whether black
    was seen before the picture."""
    changed = None
    black = False
    while time.monotonic() - t0 < timeout:
        p = screen.pixel()
        now = time.monotonic()
        if changed is None and not close(p, before, 3):
            changed = now - t0
        black = black or close(p, BLACK, 3)
        if not close(p, before, 3) and not close(p, BLACK, 3):
            break
        time.sleep(0.001)
    else:
        now = None
    if blacks is not None:
        blacks.append(black)
    return changed, (now - t0 if now is not None else None)


def wait_for_colour(screen, colour, timeout=10.0):
    end = time.monotonic() + timeout
    while not close(screen.pixel(), colour, 3):
        if time.monotonic() > end:
            raise RuntimeError(f"screen did not return to {colour}")
        time.sleep(0.01)
    time.sleep(0.2)


def bench_latency(args, disp, screen, ff_disp, ff_screen, runs):
    print(f"\n1. Tag to first picture (centre pixel polled every ~1 ms, {runs} runs each, alternating, medians)")
    for name in args.latency_clips.split(","):
        clip = WORK / f"short-{name}"
        with tempfile.TemporaryDirectory(prefix="tessivo-lat-") as tmp:
            workdir = Path(tmp)
            kiosk_config(workdir, clip, fade_ms=100)
            k = start_kiosk(args.bin, disp, workdir, extra=args.bin_args)
            time.sleep(4)  # start-up notice fades out
            idle = screen.pixel()
            kiosk_change, kiosk_picture, ff_change, ff_picture, kiosk_black = [], [], [], [], []
            try:
                for i in range(runs):
                    wait_for_colour(screen, idle)
                    k.focus()
                    stops = k.count("Stopping video playback")
                    t0 = type_tag(k)
                    change, picture = wait_change(screen, t0, idle, blacks=kiosk_black)
                    kiosk_change.append(change)
                    kiosk_picture.append(picture)
                    k.wait_for_log("Stopping video playback", count=stops + 1)
                    time.sleep(0.5)  # cooldown

                    # ffplay on its own display, so the kiosk's idle screen stays untouched.
                    before = ff_screen.pixel()
                    t0 = time.monotonic()
                    proc = subprocess.Popen(ffplay_cmd(clip), env=ffplay_env(ff_disp, workdir / "ff.raw"),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    change, picture = wait_change(ff_screen, t0, before)
                    ff_change.append(change)
                    ff_picture.append(picture)
                    proc.wait(30)
            finally:
                k.cleanup()
        print(f"  {name}: kiosk  Enter -> first changed pixel {ms(kiosk_change)}")
        print(f"  {name}: kiosk  Enter -> first picture       {ms(kiosk_picture)}")
        print(f"  {name}: kiosk  black between idle screen and picture in {sum(kiosk_black)} of {runs} runs")
        print(f"  {name}: ffplay process start -> first changed pixel {ms(ff_change)}")
        print(f"  {name}: ffplay process start -> first picture       {ms(ff_picture)}")


def ms(values):
    ok = [v for v in values if v is not None]
    if not ok:
        return "n/a"
    missing = f", {len(values) - len(ok)} missed" if len(ok) < len(values) else ""
    return (f"median {statistics.median(ok) * 1000:.0f} ms (runs: "
            f"{', '.join(f'{v * 1000:.0f}' for v in ok)}{missing})")


# ----- 2 and 4a. CPU, dropped pictures, peak memory -----------------------------------

def run_kiosk_once(args, disp, clip, binary, extra=()):
    with tempfile.TemporaryDirectory(prefix="tessivo-cpu-") as tmp:
        workdir = Path(tmp)
        kiosk_config(workdir, clip)
        k = start_kiosk(binary, disp, workdir, debug=True, extra=extra)
        try:
            time.sleep(4)
            c0 = cpu_seconds(k.proc.pid)
            t0 = type_tag(k)
            k.wait_for_log("Stopping video playback", timeout=DURATION[clip.name] + 30)
            c1, t1 = cpu_seconds(k.proc.pid), time.monotonic()
            k.wait_for_log("Playback statistics")  # logged as the stopped view is freed
            hwm = vm_hwm_kib(k.proc.pid)
            shown, dropped = kiosk_stats(k.log())
        finally:
            k.cleanup()
    # From Enter to the end of the fade back to the logo; % over the clip's length.
    return {"cpu": 100 * (c1 - c0) / DURATION[clip.name], "wall": t1 - t0, "dropped": dropped,
            "shown": shown, "hwm": hwm}


def run_ffplay_once(disp, clip):
    with tempfile.TemporaryDirectory(prefix="tessivo-ffplay-") as tmp:
        return run_player_once(ffplay_cmd(clip), ffplay_env(disp, Path(tmp) / "ff.raw"), clip, ffplay_dropped)


def run_mpv_once(disp, clip, vo, extra=()):
    with tempfile.TemporaryDirectory(prefix="tessivo-mpv-") as tmp:
        script = Path(tmp) / "stats.lua"
        script.write_text(MPV_STATS_SCRIPT)
        env = dict(os.environ, DISPLAY=disp, XDG_RUNTIME_DIR=tmp)
        return run_player_once(mpv_cmd(clip, vo, script, extra), env, clip, mpv_dropped)


def run_player_once(cmd, env, clip, dropped):
    """Runs another player to the clip's end: CPU of the process (and its
    threads), its dropped pictures as `dropped` reads them from stderr, and
    its peak resident memory."""
    before = os.times()
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    hwm = [0]

    import threading

    def watch():
        while proc.poll() is None:
            try:
                hwm[0] = max(hwm[0], vm_hwm_kib(proc.pid) or 0)
            except (FileNotFoundError, ProcessLookupError):
                break
            time.sleep(0.25)
    watcher = threading.Thread(target=watch)
    watcher.start()
    _, err = proc.communicate(timeout=DURATION[clip.name] + 60)
    watcher.join()
    after = os.times()
    cpu = (after.children_user + after.children_system) - (before.children_user + before.children_system)
    return {"cpu": 100 * cpu / DURATION[clip.name], "wall": time.monotonic() - t0,
            "dropped": dropped(err), "hwm": hwm[0]}


def med(rows, key):
    values = [r[key] for r in rows if r[key] is not None]
    return statistics.median(values) if values else None


def bench_cpu(args, disp, runs):
    print(f"\n2. CPU and dropped pictures ({runs} runs each, alternating, medians; "
          "CPU = user+sys as % of one core over the clip's length)")
    players = {"kiosk": lambda clip: run_kiosk_once(args, disp, clip, args.bin, args.bin_args)}
    if args.before:
        players["kiosk before"] = lambda clip: run_kiosk_once(args, disp, clip, args.before)
    players["ffplay"] = lambda clip: run_ffplay_once(disp, clip)
    if not args.no_mpv:
        players["mpv x11"] = lambda clip: run_mpv_once(disp, clip, "x11")
        players["mpv gpu"] = lambda clip: run_mpv_once(disp, clip, "gpu")
    results = {}
    for name in args.clips.split(","):
        clip = WORK / name
        these = dict(players)
        if name in ENCODE_OF and not args.no_mpv:
            these["mpv x11 deint"] = lambda clip: run_mpv_once(disp, clip, "x11", ["--deinterlace=yes"])
        rows = {player: [] for player in these}
        for _ in range(runs):
            for player, run in these.items():
                rows[player].append(run(clip))
        results[name] = rows
        print(f"  {name}, load average {os.getloadavg()[0]:.1f}:")
        for player, r in rows.items():
            shown = f", shown {[x['shown'] for x in r]}" if "shown" in r[0] else ""
            print(f"    {player:13} CPU {med(r, 'cpu'):6.1f} % (runs {[round(x['cpu'], 1) for x in r]}), "
                  f"dropped {med(r, 'dropped')} (runs {[x['dropped'] for x in r]}{shown}), "
                  f"peak RSS {med(r, 'hwm') / 1024:.0f} MiB")
        ff = rows["ffplay"]
        for player in players:
            if player.startswith("kiosk"):
                k = rows[player]
                print(f"    {player}/ffplay: CPU {med(k, 'cpu') / med(ff, 'cpu'):.2f}, "
                      f"peak RSS {med(k, 'hwm') / med(ff, 'hwm'):.2f}")
    return results


# ----- 3. A/V sync -------------------------------------------------------------------

def record(screen, proc, audio_file, seconds):
    """Polls the centre pixel and the audio file's size; returns both timelines."""
    flashes, sizes = [], []
    white = False
    end = time.monotonic() + seconds
    while time.monotonic() < end and proc.poll() is None:
        p = screen.pixel()
        now = time.monotonic()
        try:
            size = audio_file.stat().st_size
        except FileNotFoundError:
            size = 0
        after = time.monotonic()
        if not sizes or size != sizes[-1][1]:
            sizes.append(((now + after) / 2, size))
        bright = sum(p) / 3 > 128
        if bright and not white:
            flashes.append(now)
        white = bright
        time.sleep(0.001)
    return flashes, sizes


def beep_onsets(audio_file, dtype, frame_bytes, channels):
    import numpy as np
    samples = np.fromfile(audio_file, dtype=dtype).astype("float64")
    left = samples[0::channels]
    scale = 32768.0 if dtype == "<i2" else 1.0
    loud = np.nonzero(np.abs(left) / scale > 0.02)[0]
    onsets = []
    last = -10 ** 9
    for i in loud:
        if i - last > 44100 * 0.5:
            onsets.append(int(i) * frame_bytes)
        last = i
    return onsets


def byte_time(sizes, offset, rate_bytes):
    """Wall time at which the sample at byte `offset` could first be heard: SDL's
    disk driver writes a whole device buffer at once right after the callback
    filled it, then sleeps for the buffer's length, so the write is seen at the
    poll where the file first grew past the byte, and the sample plays its place
    in that buffer later. (A sound card plays it later still, by the buffers it
    holds; the players' clocks allow for that, this timing does not.)"""
    for i, (t, size) in enumerate(sizes):
        if size > offset:
            previous = sizes[i - 1][1] if i else 0
            return t + (offset - previous) / rate_bytes
    return None


def sync_offsets(flashes, sizes, onsets, rate_bytes):
    offsets = []
    for b in onsets:
        t = byte_time(sizes, b, rate_bytes)
        if t is None or not flashes:
            continue
        nearest = min(flashes, key=lambda f: abs(f - t))
        if abs(nearest - t) < 0.4:
            offsets.append(t - nearest)  # > 0: sound after picture
    return offsets


def describe_offsets(offsets):
    if not offsets:
        return "no matched flash/beep pairs"
    ms_values = sorted(o * 1000 for o in offsets)
    magnitudes = sorted(abs(v) for v in ms_values)
    return (f"{len(offsets)} pairs, median {statistics.median(ms_values):+.0f} ms, "
            f"|offset| 95th percentile {magnitudes[int(0.95 * (len(magnitudes) - 1))]:.0f} ms, "
            f"max |offset| {magnitudes[-1]:.0f} ms, "
            f"range {ms_values[0]:+.0f}..{ms_values[-1]:+.0f} ms (audio minus picture)")


def bench_sync(args, disp, screen):
    print("\n3. Audio/video sync over the 60 s flash+beep clip (one run each)")
    clip = WORK / "flashbeep.mp4"
    with tempfile.TemporaryDirectory(prefix="tessivo-sync-") as tmp:
        workdir = Path(tmp)
        kiosk_config(workdir, clip)
        k = start_kiosk(args.bin, disp, workdir, extra=args.bin_args)
        try:
            time.sleep(4)
            type_tag(k)
            flashes, sizes = record(screen, k.proc, k.audio_path, DURATION[clip.name] + 3)
            # The kiosk's device: 44100 Hz, stereo float32 (8 bytes a frame).
            onsets = beep_onsets(k.audio_path, "<f4", 8, 2)
            offsets = sync_offsets(flashes, sizes, onsets, 44100 * 8)
        finally:
            k.cleanup()
        print(f"  kiosk:  {describe_offsets(offsets)}; {len(flashes)} flashes seen, {len(onsets)} beeps heard, "
              f"{len(sizes)} file-size samples")

    with tempfile.TemporaryDirectory(prefix="tessivo-sync-ffplay-") as tmp:
        audio = Path(tmp) / "ff.raw"
        proc = subprocess.Popen(ffplay_cmd(clip), env=ffplay_env(disp, audio),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        flashes, sizes = record(screen, proc, audio, DURATION[clip.name] + 5)
        proc.wait(30)
        # ffplay asks SDL for signed 16-bit at the file's rate and channels (4 bytes a frame).
        onsets = beep_onsets(audio, "<i2", 4, 2)
        offsets = sync_offsets(flashes, sizes, onsets, 44100 * 4)
        print(f"  ffplay: {describe_offsets(offsets)}; {len(flashes)} flashes seen, {len(onsets)} beeps heard")


# ----- 4b. memory over play/stop cycles ------------------------------------------------

def bench_cycles(args):
    print(f"\n4b. RSS over {args.cycles} play/stop cycles (tessivo_player_bench --cycles, no sound, 1080p30)")
    out = subprocess.run([args.bench, str(WORK / "1080p30.mp4"), "--cycles", str(args.cycles)],
                         check=True, capture_output=True, text=True).stdout
    r = json.loads(out)
    print(f"  RSS before {r['rss_before_kib'] / 1024:.1f} MiB, after cycle 1 {r['rss_after_first_kib'] / 1024:.1f} MiB, "
          f"after {r['cycles']} {r['rss_after_kib'] / 1024:.1f} MiB: growth "
          f"{(r['rss_after_kib'] - r['rss_before_kib']) / 1024:.1f} MiB from start, "
          f"{(r['rss_after_kib'] - r['rss_after_first_kib']) / 1024:.1f} MiB after the first cycle")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=str(ROOT / "build-bench" / "tessivo"))
    ap.add_argument("--bin-args", default="", help="options for the --bin kiosk, e.g. \"--video-pictures yuv\"")
    ap.add_argument("--before", help="another kiosk build, run alternately with --bin in the cpu part")
    ap.add_argument("--no-mpv", action="store_true", help="leave mpv out of the cpu part")
    ap.add_argument("--bench", default=str(ROOT / "build-bench" / "bench" / "player" / "tessivo_player_bench"))
    ap.add_argument("--only", default="latency,cpu,sync,memory")
    ap.add_argument("--latency-runs", type=int, default=7)
    ap.add_argument("--latency-clips", default="1080p30.mp4,2160p30.mp4", help="clips of the latency part")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--clips", default="1080p30.mp4,1080p60.mp4,2160p30.mp4", help="clips of the cpu part")
    ap.add_argument("--cycles", type=int, default=500)
    args = ap.parse_args()
    args.bin_args = shlex.split(args.bin_args)
    os.environ["TESSIVO_BIN"] = str(Path(args.bin).resolve())
    from kiosk import Xvfb  # noqa: E402

    parts = args.only.split(",")
    # Only the clips the chosen parts play.
    needed = set()
    if "latency" in parts:
        needed |= set(args.latency_clips.split(","))
    if "cpu" in parts:
        needed |= set(args.clips.split(","))
    if "sync" in parts:
        needed.add("flashbeep.mp4")
    if "memory" in parts:
        needed.add("1080p30.mp4")
    make_clips(needed)
    print(f"{time.strftime('%Y-%m-%d %H:%M')} on {os.cpu_count()} cores; kiosk {args.bin}")
    xvfb = Xvfb().start()
    try:
        screen = Screen(xvfb.display)
        if "latency" in parts:
            second = Xvfb().start()
            try:
                bench_latency(args, xvfb.display, screen, second.display, Screen(second.display), args.latency_runs)
            finally:
                second.stop()
        if "cpu" in parts:
            bench_cpu(args, xvfb.display, args.runs)
        if "sync" in parts:
            bench_sync(args, xvfb.display, screen)
        if "memory" in parts:
            bench_cycles(args)
    finally:
        xvfb.stop()


if __name__ == "__main__":
    main()
