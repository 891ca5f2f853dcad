"""The kiosk as an appliance: the service manager's notify protocol, the
hidden mouse pointer, and the tag reader read from its own device."""

import os
import signal
import struct
import time
import unittest

from Xlib import X, display

from kiosk import DEADLINE, KioskTestCase, NotifySocket, close, make_clip, wait_until

BACKGROUND = (20, 20, 30)


class ServiceNotify(KioskTestCase):
    def setUp(self):
        super().setUp()
        self.notify = NotifySocket(self.kiosk.path("notify.sock"))

    def tearDown(self):
        self.notify.close()
        super().tearDown()

    def receive(self, timeout):
        return self.notify.receive(timeout)

    def wait_for_message(self, wanted):
        wait_until(lambda: self.receive(0.5) == wanted, interval=0, what=wanted)

    def test_ready_after_first_frame_keepalives_while_running_stopping_on_quit(self):
        k = self.kiosk
        # Keep-alives every 0.5 s.
        k.start(env={"NOTIFY_SOCKET": self.notify.path, "WATCHDOG_USEC": "1000000"}, wait_ready=False)
        self.assertEqual(self.receive(DEADLINE), "READY=1")
        shot = k.screenshot()
        self.assertTrue(close(shot.getpixel((5, 5)), BACKGROUND, 2), "READY before the idle screen was shown")

        # Counted over 5 s: about 10; far fewer means none from the frame loop,
        # far more means one per frame.
        keepalives, end = 0, time.monotonic() + 5
        while (left := end - time.monotonic()) > 0:
            message = self.receive(left)
            self.assertIn(message, (None, "WATCHDOG=1"))
            keepalives += message == "WATCHDOG=1"
        self.assertGreaterEqual(keepalives, 3)
        self.assertLessEqual(keepalives, 30)

        # A frame loop that stopped sends nothing.
        os.kill(k.proc.pid, signal.SIGSTOP)
        try:
            self.notify.pending()  # what was sent before the stop
            self.assertIsNone(self.receive(3), "a keep-alive from a stopped kiosk")
        finally:
            os.kill(k.proc.pid, signal.SIGCONT)
        self.wait_for_message("WATCHDOG=1")

        k.focus()
        k.keys("ctrl+q")
        self.wait_for_message("STOPPING=1")
        self.assertEqual(k.wait_exit(), 0)


def pointer_visible(kiosk):
    """Whether the X server shows a pointer: SDL hides it with an empty cursor."""
    d = display.Display(kiosk.display)
    try:
        d.xfixes_query_version()
        image = d.xfixes_get_cursor_image(d.screen().root)
        return any(pixel >> 24 for pixel in image.cursor_image)
    finally:
        d.close()


class Pointer(KioskTestCase):
    def test_hidden_in_idle_and_playing_shown_in_admin_and_after_motion(self):
        k = self.kiosk
        make_clip(k.path("videos/red.mp4"), seconds=20, audio=False)
        k.write("mapping.json", '{"0000000001": "red.mp4"}')
        k.start()
        wait_until(lambda: not pointer_visible(k), what="pointer hidden on the idle screen")
        k.focus()
        k.keys("ctrl+shift+a")
        k.wait_for_log(r"Admin trigger detected")
        wait_until(lambda: pointer_visible(k), what="pointer shown in admin mode")
        k.keys("Escape")
        wait_until(lambda: not pointer_visible(k), what="pointer hidden after admin mode")

        k.xdotool("mousemove", "--sync", "200", "200")
        wait_until(lambda: pointer_visible(k), what="pointer shown after the mouse moved")
        k.tag("0000000001")
        k.wait_for_log(r"Tag 0000000001 -> playing red.mp4")
        wait_until(lambda: not pointer_visible(k), what="pointer hidden again while playing")


def key_records(codes, start):
    """`struct input_event` records of a key press and release per code, 8 ms apart."""
    records = b""
    for i, code in enumerate(codes):
        t = start + i * 0.008
        sec, usec = int(t), int((t % 1) * 1_000_000)
        for type_, code_, value in ((4, 4, code), (1, code, 1), (0, 0, 0), (1, code, 0), (0, 0, 0)):
            records += struct.pack("llHHi", sec, usec, type_, code_, value)
    return records


# Linux key codes: the top row and the keypad, by digit.
TOP_ROW = {"1": 2, "2": 3, "3": 4, "4": 5, "5": 6, "6": 7, "7": 8, "8": 9, "9": 10, "0": 11}
KEYPAD = {"7": 71, "8": 72, "9": 73, "4": 75, "5": 76, "6": 77, "1": 79, "2": 80, "3": 81, "0": 82}
KEY_ENTER, KEY_KPENTER = 28, 96


class ReaderDevice(KioskTestCase):
    def test_tags_from_the_device_without_focus_and_after_a_replug(self):
        k = self.kiosk
        device = k.path("usb-reader-event-kbd")
        os.mkfifo(device)
        k.start("--reader", str(device))
        k.wait_for_log(r"Tag reader device opened: " + str(device))
        # Nobody has the keyboard focus: the window's keys reach no one.
        d = display.Display(k.display)
        d.set_input_focus(X.NONE, X.RevertToNone, X.CurrentTime)
        d.sync()
        d.close()

        with open(device, "wb") as reader:
            reader.write(key_records([TOP_ROW[c] for c in "0004567890"] + [KEY_ENTER], time.monotonic()))
        k.wait_for_log(r"RFID Tag detected: 0004567890")
        k.wait_for_log(r"Unknown tag: 0004567890")

        # The writer closing is the reader being unplugged; it is opened again.
        k.wait_for_log(r"Tag reader device lost: " + str(device))
        k.wait_for_log(r"Tag reader device opened: " + str(device), count=2)
        with open(device, "wb") as reader:
            reader.write(key_records([KEYPAD[c] for c in "1234567890"] + [KEY_KPENTER], time.monotonic()))
        k.wait_for_log(r"RFID Tag detected: 1234567890")


if __name__ == "__main__":
    unittest.main()
