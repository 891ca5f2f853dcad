"""The system stopping the kiosk: a service manager's SIGTERM, Ctrl+C's SIGINT
and a closed terminal's SIGHUP end it as Ctrl+Q does, whatever it is doing:
exit status 0, STOPPING=1 to the service manager, the playing video's closing
play log line, the last metrics file, and a save that was under way. A
request to close its window (an installer's WM_CLOSE on Windows) does the same."""

import json
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from Xlib import X, display
from Xlib.protocol import event

from kiosk import DEADLINE, KioskTestCase, NotifySocket, make_clip, wait_until
from test_settings import SettingsCase

SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
METRICS = "metrics.prom"
# Only the write at start and the one at the quit: no rewrite in between.
METRICS_ONCE = ("--metrics", METRICS, "--metrics-interval-ms", "3600000")
# Windows: a program that sends WM_CLOSE to the window of a title, and one
# that ends the session (WM_QUERYENDSESSION, WM_ENDSESSION, then the end of
# every program).
CLOSE_WINDOW = shlex.split(os.environ.get("TESSIVO_CLOSE_WINDOW", ""))
END_SESSION = shlex.split(os.environ.get("TESSIVO_END_SESSION", ""))


def play_log(kiosk):
    path = kiosk.path("plays.jsonl")
    return [json.loads(line) for line in path.read_text().splitlines()] if path.exists() else []


def ask_window_to_close(kiosk):
    """As an installer does on Windows (WM_CLOSE), as a window manager's close
    button does on X (WM_DELETE_WINDOW)."""
    if CLOSE_WINDOW:
        subprocess.run([*CLOSE_WINDOW, "Tessivo"], check=True)
        return
    d = display.Display(kiosk.display)
    try:
        window = d.create_resource_object("window", int(kiosk.window_id()))
        protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
        window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                              data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        d.sync()
    finally:
        d.close()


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
        self.notify = NotifySocket(self.kiosk.path("notify.sock"))

    def tearDown(self):
        self.notify.close()
        super().tearDown()

    def play_log(self):
        return play_log(self.kiosk)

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
                env={"NOTIFY_SOCKET": self.notify.path})
        self.kiosk_window = k.window_id()
        self.focus_kiosk()
        wait_until(lambda: k.path(METRICS).exists(), what="metrics written at start")
        k.path(METRICS).unlink()
        self.STATES[state](self)
        self.notify.pending()  # READY and what came before the stop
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
                        self.assertIn("STOPPING=1", self.notify.pending())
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


class WindowCloseRequest(SettingsCase):
    def start_playing(self):
        k = self.kiosk
        make_clip(k.path("videos/red.mp4"), seconds=60, audio=False)
        k.write("mapping.json", '{"0000000001": "red.mp4"}')
        k.start(*METRICS_ONCE)
        wait_until(lambda: k.path(METRICS).exists(), what="metrics written at start")
        k.path(METRICS).unlink()
        k.focus()
        k.scan("0000000001")
        k.wait_for_log(r"Tag 0000000001 -> playing red.mp4")

    def check_quit_written(self):
        k = self.kiosk
        ends = [line for line in play_log(k) if line["event"] == "end"]
        self.assertEqual([(e["video"], e["end_reason"]) for e in ends], [("red.mp4", "quit")])
        self.assertRegex(k.path(METRICS).read_text(), r'(?m)^tessivo_plays_total\{video="red.mp4"\} 1$')

    def test_close_request_while_playing_quits_as_ctrl_q_does(self):
        self.start_playing()
        ask_window_to_close(self.kiosk)
        self.assertEqual(self.kiosk.wait_exit(), 0, self.kiosk.log())
        self.check_quit_written()

    # On X the window's events are read between frames, so its close request
    # waits for the dialog; Windows delivers the window's messages meanwhile.
    @unittest.skipUnless(CLOSE_WINDOW, "Windows only")
    def test_close_request_with_a_dialog_open_closes_it_and_quits(self):
        k = self.start()
        self.open_tab(1)
        k.keys("Return")  # Enter on the logo's "Browse..."
        wait_until(self.other_windows, what="file dialog")
        ask_window_to_close(k)
        self.assertEqual(k.wait_exit(), 0, k.log())

    # The system ends every program right after WM_ENDSESSION: what a quit
    # writes must be written by then. Last in the class: it ends Wine's
    # services too, which the next start brings up again.
    @unittest.skipUnless(END_SESSION, "Windows only")
    def test_end_of_session_while_playing_writes_what_a_quit_writes(self):
        self.start_playing()
        subprocess.run(END_SESSION, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.kiosk.wait_exit()  # ended by the system, whatever its status
        self.check_quit_written()
        self.assertIn("Received WM_ENDSESSION: quitting", self.kiosk.log())
