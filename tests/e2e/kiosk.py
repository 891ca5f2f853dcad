"""Drives the real tessivo binary the way an operator and a visitor would:
under its own Xvfb, keys typed by xdotool at reader speed, screenshots read
pixel by pixel, sound captured through SDL's disk audio driver.

Every wait polls for a condition with a generous deadline; nothing sleeps a
fixed time to let the kiosk catch up."""

import json
import os
import re
import shutil
import shlex
import signal
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from PIL import Image

BIN = os.environ.get("TESSIVO_BIN", str(Path(__file__).resolve().parents[2] / "build" / "tessivo"))
# A command the binary runs under, e.g. Wine for the Windows build.
RUNNER = shlex.split(os.environ.get("TESSIVO_RUNNER", ""))
# Options every start adds, e.g. "--video-pictures yuv" for the pictures a
# GPU would get on this machine's software renderer.
KIOSK_ARGS = shlex.split(os.environ.get("TESSIVO_E2E_KIOSK_ARGS", ""))
DEADLINE = float(os.environ.get("TESSIVO_E2E_DEADLINE", "30"))
# The kiosk's version, from project(VERSION) as the build took it (ctest passes
# it); run by hand, from the same line of the tree's CMakeLists.txt.
VERSION = os.environ.get("TESSIVO_VERSION") or re.search(
    r"project\(tessivo VERSION (\S+)", (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()).group(1)
WIDTH, HEIGHT = 1920, 1080
# The Windows build: no visible standard error there, so the log goes to
# tessivo.log in the working folder as well; paths use its separator.
WINDOWS = BIN.endswith(".exe")
SEP = "\\" if WINDOWS else "/"
# The Windows kiosk's boxes for a failed start and for --help.
MESSAGE_BOX_TITLES = "^Tessivo (could not start|usage)$"


def logged_video(name, folder="./videos"):
    """The log pattern of a video path as the kiosk writes it: "./videos\\a.mp4" on Windows."""
    return re.escape(folder + SEP + name)


def _realtime_prefix(priority):
    """A reader types its burst in a few ms; on a loaded CI machine xdotool or
    Xvfb can be descheduled for longer than the kiosk's 50 ms gap rule allows.
    Real-time scheduling keeps the typed gaps what the test asked for."""
    ok = subprocess.run(["chrt", "-f", str(priority), "true"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL).returncode == 0
    return ["chrt", "-f", str(priority)] if ok else []


def wait_until(predicate, timeout=DEADLINE, interval=0.05, what="condition"):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out after {timeout:.0f}s waiting for {what}")
        time.sleep(interval)


def _lock_pid(display):
    try:
        return int(Path(f"/tmp/.X{display}-lock").read_text().strip())
    except (OSError, ValueError):
        return None


class Xvfb:
    """A private X display, one per test class."""

    def __init__(self, size=(WIDTH, HEIGHT)):
        self.size = size
        self.display = None
        self.proc = None

    def start(self):
        for n in range(90, 400):
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                continue
            proc = subprocess.Popen(
                [*_realtime_prefix(10), "Xvfb", f":{n}", "-screen", "0", f"{self.size[0]}x{self.size[1]}x24", "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: os.path.exists(f"/tmp/.X11-unix/X{n}") or proc.poll() is not None,
                           timeout=15, what="Xvfb")
            except AssertionError:
                proc.kill()
                continue
            # Groups run side by side: the display may have gone to another
            # group's server started at the same moment (its lock, not ours).
            if proc.poll() is None and _lock_pid(n) == proc.pid:
                self.display, self.proc = f":{n}", proc
                return self
            proc.kill()
            proc.wait()
        raise RuntimeError("no free X display")

    def stop(self):
        if self.proc:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
            self.proc = None


class NotifySocket:
    """The socket a service manager names in NOTIFY_SOCKET, listened on by a test."""

    def __init__(self, path):
        self.path = str(path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(self.path)

    def close(self):
        self.sock.close()

    def receive(self, timeout):
        """The next message, or None when none comes within `timeout` seconds."""
        self.sock.settimeout(timeout)
        try:
            return self.sock.recv(4096).decode()
        except socket.timeout:
            return None

    def pending(self):
        """Every message sent so far and not yet received."""
        self.sock.setblocking(False)
        got = []
        while True:
            try:
                got.append(self.sock.recv(4096).decode())
            except BlockingIOError:
                return got


class Kiosk:
    """One run of tessivo in a fresh working folder."""

    def __init__(self, display, workdir=None, log_name="stderr.log"):
        self.display = display
        self.dir = Path(workdir or tempfile.mkdtemp(prefix="tessivo-e2e-"))
        self.proc = None
        self.log_path = self.dir / log_name
        self.boxes = []  # titles of the message boxes dismissed (Windows)
        self.audio_path = self.dir / "audio.raw"

    # ----- files -------------------------------------------------------------------
    def path(self, name):
        return self.dir / name

    def write(self, name, text):
        p = self.dir / name
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)
        return p

    def read(self, name):
        return (self.dir / name).read_bytes()

    # ----- process -----------------------------------------------------------------
    def env(self, extra=None):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "SDL_AUDIODRIVER": "disk",
            "SDL_DISKAUDIOFILE": str(self.audio_path),
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
            "SDL_VIDEO_X11_XRANDR": "0",
        })
        env.pop("SPDLOG_LEVEL", None)
        env.update(extra or {})
        return env

    def start(self, *args, env=None, wait_ready=True):
        self._log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([*RUNNER, BIN, *KIOSK_ARGS, *args], cwd=self.dir, env=self.env(env),
                                     stdout=subprocess.DEVNULL, stderr=self._log, stdin=subprocess.DEVNULL)
        if wait_ready:
            self.wait_for_log(r"logo \(\d+x\d+\)|Failed to load embedded logo", what="logo")
            self.window_id()
            # The logo is read before the first frame: keys typed before that
            # frame is on screen are not what these tests are about.
            self.wait_for_screen(lambda img: img.getbbox() is not None, what="first frame on screen")
        return self

    def run_to_exit(self, *args, timeout=DEADLINE, env=None):
        self.start(*args, env=env, wait_ready=False)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=DEADLINE):
        """On Windows the kiosk ends a failed start with a message box and
        waits for it: each box is noted by its title and dismissed with
        Return, as an operator would. Its text is in the log's "Message box" line."""
        try:
            if WINDOWS:
                def dismissed():
                    if self.proc.poll() is not None:
                        return True
                    for box in self.find_windows(MESSAGE_BOX_TITLES):
                        title = self.xdotool("getwindowname", box, check=False).strip()
                        if title and title not in self.boxes:
                            self.boxes.append(title)
                        self.xdotool("windowfocus", "--sync", box, check=False)
                        self.xdotool("key", "Return", check=False)
                    return False
                wait_until(dismissed, timeout, interval=0.2, what="kiosk exit")
            code = self.proc.wait(timeout)
        finally:
            self._log.close()
        return code

    def stop(self):
        if self.proc and self.proc.poll() is None:
            # The kiosk quits on SIGTERM as on Ctrl+Q.
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        if self.proc and not self._log.closed:
            self._log.close()

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    # ----- log ---------------------------------------------------------------------
    def log(self):
        try:
            return self.log_path.read_text(errors="replace")
        except FileNotFoundError:
            return ""

    def count(self, pattern):
        return len(re.findall(pattern, self.log()))

    def wait_for_log(self, pattern, count=1, timeout=DEADLINE, what=None):
        def seen():
            if self.proc and self.proc.poll() is not None and self.count(pattern) < count:
                raise AssertionError(f"kiosk exited ({self.proc.returncode}) before {what or pattern!r}:\n{self.log()}")
            return self.count(pattern) >= count
        wait_until(seen, timeout, what=what or repr(pattern))

    # ----- X -----------------------------------------------------------------------
    def xdotool(self, *args, check=True):
        return subprocess.run([*_realtime_prefix(20), "xdotool", *args], env=self.env(), check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout

    def find_windows(self, name_pattern):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern], env=self.env(),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()

    def window_id(self, interval=0.05):
        """The kiosk's window once it is mapped (keys typed then reach it)."""
        def find():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tessivo$"], env=self.env(),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
            return out[0] if out else None
        return wait_until(find, interval=interval, what="kiosk window")

    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window_id(), check=False)

    def start_with_clips(self, clips, scale_mode, *args):
        """Copies `clips` (paths) into ./videos, maps them to the tags
        0000000001, 0000000002, ... in their order, writes a config that plays
        each at once with `scale_mode` and no fade, starts the kiosk with `args`
        and gives it the keyboard."""
        videos = self.path("videos")
        videos.mkdir(parents=True, exist_ok=True)
        mapping = {}
        for i, clip in enumerate(clips):
            shutil.copy(clip, videos / Path(clip).name)
            mapping[f"{i + 1:010d}"] = Path(clip).name
        self.write("mapping.json", json.dumps(mapping))
        self.write("config.json", json.dumps({
            "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 0,
            "admin_code_enabled": True, "logo": {"path": ""},
            "playback": {"scale_mode": scale_mode, "end_behavior": "fade_to_logo", "fade_duration_ms": 0}}))
        self.start(*args)
        self.focus()

    def keys(self, *keys, delay_ms=10):
        """One xdotool call, as a reader or a quick operator types."""
        self.xdotool("key", "--delay", str(delay_ms), *keys)

    def tag(self, tag_id, delay_ms=10):
        self.keys(*list(tag_id), "Return", delay_ms=delay_ms)

    def scan(self, tag_id):
        """Places a tag on the reader once and requires the kiosk to read it:
        a tag typed at reader speed is never lost, first one after start included."""
        before = self.count(f"RFID Tag detected: {tag_id}")
        self.tag(tag_id)
        self.wait_for_log(f"RFID Tag detected: {tag_id}", count=before + 1)

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def screenshot(self):
        png = subprocess.run(["import", "-silent", "-window", "root", "png:-"], env=self.env(), check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        path = self.dir / "shot.png"
        path.write_bytes(png)
        return Image.open(path).convert("RGB")

    def wait_for_screen(self, predicate, timeout=DEADLINE, what="screen"):
        """Screenshots until `predicate(image)` holds; returns that image."""
        last = {}

        def check():
            img = self.screenshot()
            last["img"] = img
            return img if predicate(img) else None
        try:
            return wait_until(check, timeout, interval=0.1, what=what)
        except AssertionError:
            if "img" in last:
                last["img"].save(self.dir / "failed.png")
            raise


def close(a, b, tol=6):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def region_has(img, box, color, tol=6):
    """True when some pixel inside `box` (x0, y0, x1, y1) is close to `color`."""
    x0, y0, x1, y1 = box
    for y in range(y0, y1):
        for x in range(x0, x1):
            if close(img.getpixel((x, y)), color, tol):
                return True
    return False


def make_clip(path, color="red", tone_hz=440, seconds=2, size="320x240", rate=30, audio=True):
    """A short clip of one flat colour with a sine tone, made by the ffmpeg tool."""
    args = ["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            f"color=c={color}:s={size}:r={rate}:d={seconds}"]
    if audio:
        args += ["-f", "lavfi", "-i", f"sine=frequency={tone_hz}:sample_rate=44100:duration={seconds}",
                 "-c:a", "aac", "-b:a", "64k"]
    args += ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-shortest", str(path)]
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(args, check=True)
    return Path(path)


class KioskTestCase(unittest.TestCase):
    """Shares one Xvfb per test class; each test gets its own kiosk folder."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb().start()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()

    def setUp(self):
        self.kiosk = Kiosk(self.xvfb.display)

    def tearDown(self):
        if os.environ.get("TESSIVO_E2E_VERBOSE"):
            print(f"\n--- kiosk log ({self.id()}) ---\n{self.kiosk.log()}")
        self.kiosk.cleanup()

    def pixel_reader(self, x, y):
        """A reader of one screen pixel, fast enough to sample at 50 Hz (a
        screenshot takes too long for a 0.3 s picture)."""
        from Xlib import X, display as xdisplay
        root = xdisplay.Display(self.xvfb.display).screen().root

        def read():
            raw = root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
            return raw[2], raw[1], raw[0]
        return read
