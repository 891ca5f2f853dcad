"""What a museum collects from a kiosk: the play log (plays.jsonl) gets a line
for each outcome of a scan and for the end of a video, and the metrics file
parses as Prometheus text and counts the scans as they happen."""

import json
import re
import shutil
import subprocess

from kiosk import DEADLINE, KioskTestCase, close, make_clip, wait_until
from test_file_changes import config

RED = (254, 0, 0)


class PlayLogAndMetrics(KioskTestCase):
    def lines(self):
        try:
            text = self.kiosk.path("plays.jsonl").read_text()
        except FileNotFoundError:
            return []
        return [json.loads(line) for line in text.splitlines()]

    def metrics(self):
        try:
            return self.kiosk.path("metrics.prom").read_text()
        except FileNotFoundError:
            return ""

    def check_metrics_format(self, text):
        promtool = shutil.which("promtool")
        if not promtool:
            self.skipTest("promtool (Debian's prometheus package) is not installed")
        checked = subprocess.run([promtool, "check", "metrics"], input=text, text=True, capture_output=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr + "\n" + text)

    def test_every_outcome_is_logged_and_counted(self):
        k = self.kiosk
        make_clip(k.path("videos/red.mp4"), color="red", seconds=2, audio=False)
        k.write("videos/bad.mp4", "not a video")
        k.write("config.json", config())
        k.write("mapping.json", json.dumps(
            {"0000000001": "red.mp4", "0000000002": "missing.mp4", "0000000003": "bad.mp4"}))
        # A test-only interval; operators get the 15 s default.
        k.start("--metrics", "metrics.prom", "--metrics-interval-ms", "200")
        k.focus()
        wait_until(lambda: "tessivo_scans_total" in self.metrics(), what="metrics written at start")

        k.scan("0000000009")
        k.wait_for_log("Unknown tag: 0000000009")
        k.scan("0000000002")
        k.wait_for_log("Video file not found")
        k.scan("0000000003")
        k.wait_for_log("Failed to play video")
        k.scan("0000000001")
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), RED, 12), what="red picture")
        k.scan("0000000008")
        k.wait_for_log(r"Tag scan ignored \(video playing\)")
        wait_until(lambda: any(line["event"] == "end" for line in self.lines()), what="end of video line")
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        k.scan("0000000004")
        k.wait_for_log("Mapping tag 0000000004 to bad.mp4")

        wait_until(lambda: len(self.lines()) >= 7, what="seven play log lines")
        lines = self.lines()
        scans = {line["outcome"]: line for line in lines if line["event"] == "scan"}
        self.assertEqual(set(scans), {"unknown_tag", "file_not_found", "failed", "played", "ignored_playing",
                                      "assigned"}, lines)
        for line in lines:
            self.assertRegex(line["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$")
        self.assertEqual((scans["unknown_tag"]["tag"], scans["unknown_tag"]["video"]), ("0000000009", None))
        self.assertEqual(scans["file_not_found"]["video"], "missing.mp4")
        self.assertEqual(scans["failed"]["video"], "bad.mp4")
        self.assertEqual(scans["assigned"]["video"], "bad.mp4")  # the first video in the list
        played = scans["played"]
        self.assertEqual((played["tag"], played["video"]), ("0000000001", "red.mp4"))
        self.assertTrue(0 < played["latency_ms"] < DEADLINE * 1000, played)
        self.assertNotIn("latency_ms", scans["failed"])
        end = next(line for line in lines if line["event"] == "end")
        self.assertEqual((end["tag"], end["video"], end["end_reason"]), ("0000000001", "red.mp4", "ended"))
        self.assertTrue(1.0 < end["seconds_played"] < DEADLINE, end)

        def counted(text):
            want = {"played": 1, "unknown_tag": 1, "file_not_found": 1, "failed": 1, "ignored_playing": 1,
                    "assigned": 1}
            return all(re.search(rf'^tessivo_scans_total{{outcome="{o}"}} {n}$', text, re.M) for o, n in want.items())
        wait_until(lambda: counted(self.metrics()), what="scan counters in the metrics file")
        text = self.metrics()
        self.assertRegex(text, r'(?m)^tessivo_plays_total\{video="red.mp4"\} 1$')
        self.assertRegex(text, r"(?m)^tessivo_play_errors_total 2$")
        self.assertRegex(text, r'(?m)^tessivo_version_info\{version="[^"]+"\} 1$')
        self.check_metrics_format(text)
