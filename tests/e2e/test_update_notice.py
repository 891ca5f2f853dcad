"""The update check and its notice on the real kiosk, built as
tessivo_update_e2e: the same program with its update endpoint pointed at
https://127.0.0.1:<TESSIVO_UPDATE_PORT>/tessivo/update/ and verified against
the certificate at TESSIVO_UPDATE_CA, both fixed when it was built. Each test
serves that port itself (or leaves it closed) with a certificate made here."""

import json
import os
import re
import shlex
import shutil
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import kiosk as harness
from kiosk import DEADLINE, VERSION, WIDTH, Kiosk, KioskTestCase, close, region_has, wait_until

UPDATE_BIN = os.environ.get("TESSIVO_UPDATE_BIN",
                            str(Path(__file__).resolve().parents[2] / "build" / "tessivo_update_e2e"))
PORT = int(os.environ.get("TESSIVO_UPDATE_PORT", "47443"))
CA_FILE = Path(os.environ.get("TESSIVO_UPDATE_CA", Path(UPDATE_BIN).parent / "update-e2e" / "ca.pem"))
# The name the build asks for: WinHTTP verifies "localhost", not the address.
HOST = os.environ.get("TESSIVO_UPDATE_HOST", "127.0.0.1")
UPDATE_URL = f"https://{HOST}:{PORT}/tessivo/update/"
# A command that makes the kiosk trust CA_FILE, given as its last argument,
# for a build that only trusts its system's store (Windows).
TRUST_CA = shlex.split(os.environ.get("TESSIVO_UPDATE_TRUST", ""))
DOWNLOAD_URL = "https://example.invalid/tessivo-1.0.6"

ASSIGN_HEADING = (255, 255, 0)
MANAGE_HEADING = (255, 150, 100)
SETTINGS_HEADING = (100, 200, 255)
HEADING_BOX = (700, 20, 1220, 70)
# Inside the Logo button of the Settings tab bar, and its open and highlighted fills.
LOGO_TAB_POINT = (311, 185)
TAB_OPEN_FILL = (0, 120, 220)
TAB_HIGHLIGHT_FILL = (50, 50, 70)
# The panel is the whole screen: the link area is (R-200, T+24)-(R-5, T+46).
LINK_AREA = (WIDTH - 200, 24, WIDTH - 5, 46)
LINK_CENTRE = (WIDTH - 100, 35)
VERSION_LABEL_BOX = (WIDTH - 70, 8, WIDTH - 8, 26)
VERSION_LABEL = (100, 100, 120)
FIRST_IDLE_FRAME = r"logo \(\d+x\d+\)|Failed to load embedded logo"
OUTCOME = r"Update available|Current version is up to date|Update check failed"


def green_columns(img, box=LINK_AREA):
    """Columns of `box` holding a clearly green pixel: the notice text, plain
    (100, 200, 100) or hovered (150, 255, 150), and its anti-aliased edges;
    not the grey version label that reaches into the area's top rows."""
    x0, y0, x1, y1 = box
    columns = []
    for x in range(x0, x1):
        for y in range(y0, y1):
            r, g, b = img.getpixel((x, y))
            if g - max(r, b) >= 40:
                columns.append(x)
                break
    return columns


def shows_notice(img):
    return len(green_columns(img)) >= 40 and region_has(img, LINK_AREA, (100, 200, 100), 30)


def make_certificate(folder):
    cert, key = folder / "cert.pem", folder / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                    "-keyout", str(key), "-out", str(cert)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def bind_port(make):
    """Another run may still hold the fixed port for a moment: retry."""
    def attempt():
        try:
            return make()
        except OSError:
            return None
    return wait_until(attempt, timeout=2 * DEADLINE, interval=0.2, what=f"port {PORT} to be free")


class UpdateServer:
    """Plays the update endpoint over HTTPS, answering one JSON body."""

    def __init__(self, cert, key, body):
        self.requests = []
        outer = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, fmt, *args):
                pass

            def do_GET(self):
                outer.requests.append(self.path)
                data = body.encode()
                self.send_response(200 if self.path == "/tessivo/update/" else 404)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self.server = bind_port(lambda: ThreadingHTTPServer(("127.0.0.1", PORT), Handler))
        self.server.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(str(cert), str(key))
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True,
                                                 do_handshake_on_connect=False)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None


class SilentServer:
    """Accepts connections on the port and never says a word, not even TLS."""

    def __init__(self):
        def listen():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            try:
                s.bind(("127.0.0.1", PORT))
            except OSError:
                s.close()
                raise
            s.listen(4)
            s.settimeout(0.1)  # closing does not wake a blocked accept: poll for the stop
            return s
        self.listener = bind_port(listen)
        self.accepted = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.accepted.append(conn)

    def stop(self):
        self.stopping.set()
        self.thread.join()
        self.listener.close()
        for conn in self.accepted:
            conn.close()


class UpdateKiosk(Kiosk):
    """The harness's kiosk, started from the loopback-endpoint build, with
    xdg-open left no desktop to ask, so it hands URLs to $BROWSER: a script
    that records its argument count and arguments."""

    def __init__(self, display):
        super().__init__(display)
        self.opened_path = self.dir / "opened.txt"
        browser = self.write("browser.sh", f"#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '{self.opened_path}'\n")
        browser.chmod(0o755)
        self.desktopless = {"BROWSER": str(browser)}
        for name in ("XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                     "DESKTOP_SESSION", "LXQT_SESSION_CONFIG", "DESKTOP"):
            self.desktopless[name] = ""  # xdg-open treats empty as unset

    def env(self, extra=None):
        return super().env({**self.desktopless, **(extra or {})})

    def start(self, *args, **kwargs):
        saved, harness.BIN = harness.BIN, UPDATE_BIN
        try:
            return super().start(*args, **kwargs)
        finally:
            harness.BIN = saved

    def opened(self):
        try:
            return self.opened_path.read_text().splitlines()
        except FileNotFoundError:
            return []


class UpdateNoticeTestCase(KioskTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.cert_dir = Path(tempfile.mkdtemp(prefix="tessivo-update-cert-"))
        cls.cert, cls.key = make_certificate(cls.cert_dir)
        CA_FILE.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(cls.cert, CA_FILE)
        if TRUST_CA:
            subprocess.run([*TRUST_CA, str(CA_FILE)], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.cert_dir, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.kiosk.cleanup()
        self.kiosk = self.new_kiosk()

    def new_kiosk(self):
        k = UpdateKiosk(self.xvfb.display)
        self.addCleanup(k.cleanup)
        return k

    def serve(self, version, download_url=DOWNLOAD_URL):
        server = UpdateServer(self.cert, self.key, json.dumps({"version": version, "download_url": download_url}))
        self.addCleanup(server.stop)
        return server

    def enter_admin(self, k):
        k.focus()
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        return k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, ASSIGN_HEADING, 40), what="Assign screen")


class UpdateAvailable(UpdateNoticeTestCase):
    def test_notice_on_every_admin_screen_opens_the_download_and_goes_with_the_logo(self):
        server = self.serve("1.0.6")
        k = self.kiosk
        k.start()
        k.wait_for_log(re.escape(f"Update available: {VERSION} -> 1.0.6"))
        self.assertIn(f"Checking for updates at {UPDATE_URL}... (current version: {VERSION})", k.log())
        self.assertEqual(server.requests, ["/tessivo/update/"])

        self.enter_admin(k)
        for key, heading, name in [(None, ASSIGN_HEADING, "Assign"), ("Tab", MANAGE_HEADING, "Manage"),
                                   ("Tab", SETTINGS_HEADING, "Settings")]:
            if key:
                k.keys(key)
            shot = k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, heading, 40) and shows_notice(img),
                                     what=f"notice on {name}")
            self.assertTrue(region_has(shot, VERSION_LABEL_BOX, VERSION_LABEL, 12), f"version label on {name}")

        # A pointer click opens the download page; the notice stays and opens it again.
        k.click(*LINK_CENTRE)
        k.wait_for_log(re.escape("Opening update URL: " + DOWNLOAD_URL))
        wait_until(lambda: len(k.opened()) == 2, what="the browser")
        k.wait_for_screen(lambda img: region_has(img, LINK_AREA, (150, 255, 150), 30), what="hovered notice")
        # The pointer is still there: moving it to where it is would have
        # xdotool's --sync wait for a motion that never comes.
        k.xdotool("click", "1")
        k.wait_for_log(re.escape("Opening update URL: " + DOWNLOAD_URL), count=2)
        wait_until(lambda: len(k.opened()) == 4, what="the browser again")
        self.assertEqual(k.opened(), ["1", DOWNLOAD_URL] * 2)
        self.assertNotIn("Failed to open update URL", k.log())

        # Logo tab, Reset button: the logo path changes and the notice is gone.
        # Keys of one frame are read against that frame's state, so the tab is
        # opened before the keys meant for it are sent.
        k.keys("Right", "Return")
        k.wait_for_screen(lambda img: close(img.getpixel(LOGO_TAB_POINT), TAB_OPEN_FILL, 6), what="Logo tab")
        k.keys("Right", "Return")
        wait_until(lambda: json.loads(k.read("config.json"))["logo"]["path"] == "", what="logo path reset")
        k.xdotool("mousemove", "--sync", "960", "900")
        gone = k.wait_for_screen(lambda img: not green_columns(img), what="notice gone")
        self.assertTrue(region_has(gone, HEADING_BOX, SETTINGS_HEADING, 40))
        self.assertTrue(region_has(gone, VERSION_LABEL_BOX, VERSION_LABEL, 12))

        # Nothing is left to click there: once Manage shows, the frames after the click have run.
        k.click(*LINK_CENTRE)
        k.keys("Escape")
        k.wait_for_screen(lambda img: close(img.getpixel(LOGO_TAB_POINT), TAB_HIGHLIGHT_FILL, 6), what="tab bar")
        k.keys("Escape")
        manage = k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, MANAGE_HEADING, 30), what="Manage")
        self.assertEqual(green_columns(manage), [])
        self.assertEqual(k.count("Opening update URL"), 2)
        self.assertEqual(len(k.opened()), 4)

    def test_leading_v_is_dropped_from_the_shown_version(self):
        # The text is right-aligned in a monospaced font: "2.0" is two glyphs
        # shorter than "1.0.6", "v2.0" only one.
        spans = {}
        for version in ("1.0.6", "v2.0"):
            server = self.serve(version)
            k = self.kiosk if version == "1.0.6" else self.new_kiosk()
            k.start()
            k.wait_for_log(re.escape(f"Update available: {VERSION} -> " + version.lstrip("v")))
            self.enter_admin(k)
            shot = k.wait_for_screen(shows_notice, what=f"notice for {version}")
            columns = green_columns(shot)
            spans[version] = (columns[0], columns[-1])
            k.stop()
            server.stop()
        (left_old, right_old), (left_new, right_new) = spans["1.0.6"], spans["v2.0"]
        self.assertLessEqual(abs(right_old - right_new), 2, spans)
        # "⬆ Update to v1.0.6 - Click here" is 31 glyphs: the arrow is about one advance wide.
        advance = (right_old - left_old) / 31
        self.assertAlmostEqual(left_new - left_old, 2 * advance, delta=advance / 2, msg=spans)


class NoUpdate(UpdateNoticeTestCase):
    def check_version_label_only(self, k):
        for key, heading in [(None, ASSIGN_HEADING), ("Tab", MANAGE_HEADING), ("Tab", SETTINGS_HEADING)]:
            if key:
                k.keys(key)
            shot = k.wait_for_screen(lambda img: region_has(img, HEADING_BOX, heading, 40), what="admin screen")
            self.assertTrue(region_has(shot, VERSION_LABEL_BOX, VERSION_LABEL, 12))
            self.assertEqual(green_columns(shot), [])

    def test_same_version_is_up_to_date(self):
        self.serve(VERSION)
        k = self.kiosk
        k.start()
        k.wait_for_log("Current version is up to date")
        self.enter_admin(k)
        self.check_version_label_only(k)

    def test_nothing_listening_is_a_network_failure(self):
        k = self.kiosk
        k.start()
        k.wait_for_log("Update check failed: Network error: .+")
        self.enter_admin(k)
        self.check_version_label_only(k)

    def test_window_and_exit_do_not_wait_for_a_hanging_check(self):
        # A server that never answers holds the check until the kiosk's
        # 30-second connect limit; the kiosk comes up and quits within it.
        server = SilentServer()
        self.addCleanup(server.stop)
        k = self.kiosk
        k.start(wait_ready=False)
        wait_until(lambda: server.accepted, what="the check to connect")
        k.wait_for_log(FIRST_IDLE_FRAME, what="first idle frame")
        k.wait_for_screen(lambda img: region_has(img, (700, 200, 1220, 700), (255, 110, 100), 60), what="idle logo")
        self.assertNotRegex(k.log(), OUTCOME)
        k.focus()
        asked = time.monotonic()
        k.keys("Escape")
        self.assertEqual(k.wait_exit(timeout=120), 0)
        print(f"\nexit {1000 * (time.monotonic() - asked):.0f} ms after Escape with the check stalled")
        self.assertIn("ESC pressed in idle mode, quitting...", k.log())
        self.assertNotRegex(k.log(), OUTCOME)
        # The check was aborted and joined, not left running into the exit.
        self.assertNotIn("Update check still running at exit", k.log())

    def test_a_download_url_that_is_not_a_web_address_is_a_parse_error(self):
        self.serve("1.0.6", "file:///etc/passwd")
        k = self.kiosk
        k.start()
        k.wait_for_log(re.escape("Update check failed: Parse error: download_url is not an http or https address: "
                                 "file:///etc/passwd"))
        self.enter_admin(k)
        self.check_version_label_only(k)


class ReleaseBuild(KioskTestCase):
    def test_release_program_has_no_loopback_endpoint(self):
        # Asked as it runs: the compiler may build the address from pieces,
        # so the executable's bytes do not tell.
        k = self.kiosk
        k.start()
        k.wait_for_log(r"Checking for updates at https://")
        self.assertNotIn(UPDATE_URL, k.log())
        self.assertRegex(k.log(), r"Checking for updates at https://[^/]+/tessivo/update/\.\.\.")


if __name__ == "__main__":
    unittest.main()
