"""The system stopping the kiosk: a service manager's SIGTERM, Ctrl+C's SIGINT
and a closed terminal's SIGHUP end it as Ctrl+Q does, whatever it is doing:
exit status 0, STOPPING=1 to the service manager, the playing video's closing
play log line, the last metrics file, and a save that was under way."""

import json
import shutil
import signal
import socket
import tempfile
import time
from pathlib import Path

from kiosk import DEADLINE, make_clip, wait_until
from test_settings import SettingsCase

SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
METRICS = "metrics.prom"
# Only the write at start and the one at the quit: no rewrite in between.
METRICS_ONCE = ("--metrics", METRICS, "--metrics-interval-ms", "3600000")


class StopRequests(SettingsCase):
    VIDEOS = ()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.clips = Path(tempfile.mkdtemp(prefix="tessivo-e2e-clips-"))
        make_clip(cls.clips / "red.mp4", seconds=60, audio=False)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock_path = str(self.kiosk.path("notify.sock"))
        self.sock.bind(self.sock_path)

    def tearDown(self):
        self.sock.close()
        super().tearDown()

    def messages(self):
        self.sock.setblocking(False)
        got = []
        while True:
            try:
                got.append(self.sock.recv(4096).decode())
            except BlockingIOError:
                return got

    def play_log(self):
        path = self.kiosk.path("plays.jsonl")
        return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []

    # ----- the states a stop can come in ----------------------------------------------
    def idle(self):
        pass

    def playing(self):
        k = self.kiosk
        k.scan("0000000001")
        k.wait_for_log(r"Tag 0000000001 -> playing red.mp4")
        wait_until(lambda: any(line["event"] == "scan" for line in self.play_log()), what="scan line")

    def saving(self):
        k = self.kiosk
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        k.scan("0000000002")
        k.wait_for_log("Mapping tag 0000000002 to red.mp4")  # the save is left to the writer thread

    def dialog_open(self):
        self.open_tab(1)
        self.kiosk.keys("Return")  # Enter on the logo's "Browse..."
        wait_until(self.other_windows, what="file dialog")

    STATES = {"idle": idle, "playing": playing, "saving": saving, "dialog open": dialog_open}

    def run_to_stop(self, state, stop):
        k = self.kiosk
        k.path("videos").mkdir()
        shutil.copy(self.clips / "red.mp4", k.path("videos/red.mp4"))
        k.write("mapping.json", '{"0000000001": "red.mp4"}')
        k.start(*(["--windowed"] if state == "dialog open" else []), *METRICS_ONCE,
                env={"NOTIFY_SOCKET": self.sock_path})
        self.kiosk_window = k.window_id()
        self.focus_kiosk()
        wait_until(lambda: k.path(METRICS).exists(), what="metrics written at start")
        k.path(METRICS).unlink()
        self.STATES[state](self)
        self.messages()  # READY and what came before the stop
        k.proc.send_signal(stop)
        started = time.monotonic()
        code = k.wait_exit(DEADLINE)
        return code, time.monotonic() - started

    def test_each_signal_in_each_state_quits_as_ctrl_q_does(self):
        for state in self.STATES:
            for stop in SIGNALS:
                with self.subTest(state=state, signal=stop.name):
                    try:
                        code, took = self.run_to_stop(state, stop)
                        print(f"\n{state}, {stop.name}: exit {code} after {took:.2f} s", end="")
                        self.assertEqual(code, 0, self.kiosk.log())
                        self.assertIn(f"Received {stop.name}: quitting", self.kiosk.log())
                        self.assertIn("STOPPING=1", self.messages())
                        self.assertIn("tessivo_seconds_since_start", self.kiosk.path(METRICS).read_text())
                        ends = [line for line in self.play_log() if line["event"] == "end"]
                        if state == "playing":
                            self.assertEqual([(e["video"], e["end_reason"]) for e in ends], [("red.mp4", "quit")])
                            self.assertRegex(self.kiosk.path(METRICS).read_text(),
                                             r'(?m)^tessivo_plays_total\{video="red.mp4"\} 1$')
                        else:
                            self.assertEqual(ends, [])
                        if state == "saving":
                            self.assertEqual(json.loads(self.kiosk.read("mapping.json")).get("0000000002"),
                                             "red.mp4")
                    finally:
                        self.tearDown()
                        self.setUp()
