"""A PulseAudio server of the test's own, from Debian's package unpacked into a
test folder by scripts/setup.sh (never installed), with null sinks named like
a machine's outputs. What reaches each sink is recorded from its monitor."""

import os
import subprocess
from pathlib import Path

from kiosk import wait_until

ROOT = Path(os.environ.get("TESSIVO_PULSEAUDIO_ROOT", Path.home() / ".cache" / "tessivo" / "pulseaudio"))
BINARY = ROOT / "usr" / "bin" / "pulseaudio"
MISSING = (f"no private PulseAudio under {ROOT}: scripts/setup.sh unpacks Debian's pulseaudio there "
           "(or set TESSIVO_PULSEAUDIO_ROOT)")


def _modules():
    found = sorted(ROOT.glob("usr/lib/pulse-*/modules"))
    return found[0] if found else None


def available():
    return BINARY.exists() and _modules() is not None


class PrivatePulse:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.socket = self.folder / "native"
        self.server = None
        self.recorders = {}
        modules = _modules()
        libs = [ROOT / "usr/lib/x86_64-linux-gnu", ROOT / "usr/lib/x86_64-linux-gnu/pulseaudio",
                ROOT / "lib/x86_64-linux-gnu", modules]
        self.env = dict(os.environ, HOME=str(self.folder), XDG_RUNTIME_DIR=str(self.folder),
                        PULSE_SERVER=f"unix:{self.socket}",
                        LD_LIBRARY_PATH=":".join(str(p) for p in libs))
        self.env.pop("DISPLAY", None)
        self.modules = modules

    def start(self):
        self.log = open(self.folder / "pulseaudio.log", "wb")
        self.server = subprocess.Popen(
            [str(BINARY), "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--use-pid-file=no",
             "-p", str(self.modules), "--log-target=stderr",
             "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log)
        wait_until(lambda: self.pactl("info", check=False).returncode == 0, what="the private sound server")
        return self

    def pactl(self, *args, check=True):
        return subprocess.run([str(ROOT / "usr/bin/pactl"), *args], env=self.env, check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def add_sinks(self, sinks, default):
        """Null sinks of (name, description), each recorded from its monitor.
        The default is set first: the server moves the recordings of streams
        it considers on the default source when the default changes."""
        modules = {name: self.pactl("load-module", "module-null-sink", f"sink_name={name}",
                                    f"sink_properties=device.description={description}").stdout.strip()
                   for name, description in sinks}
        self.pactl("set-default-sink", default)
        for name, module in modules.items():
            self.recorders[name] = (module, self._record(name))

    def remove_sink(self, name):
        module, recorder = self.recorders.pop(name)
        recorder.kill()
        recorder.wait()
        self.pactl("unload-module", module)

    def _record(self, name):
        path = self.folder / f"{name}.raw"
        with open(path, "wb") as out:  # a sink added again starts a new recording
            return subprocess.Popen(
                [str(ROOT / "usr/bin/parec"), f"--device={name}.monitor", "--no-remix", "--raw", "--format=float32le",
                 "--rate=44100", "--channels=2", "--latency-msec=20"],
                env=self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)

    def recorded(self, name):
        return self.folder / f"{name}.raw"

    def stop(self):
        for _, recorder in self.recorders.values():
            recorder.kill()
            recorder.wait()
        self.recorders = {}
        if self.server:
            self.server.kill()
            self.server.wait()
            self.log.close()
