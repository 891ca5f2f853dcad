"""The fullscreen window on screens of any size, with and without a window
manager, following a change of the screen's size; and its picture drawn
again when another window that covered it goes away."""

import os
import shutil
import subprocess
import unittest

import numpy as np
from Xlib import X, display

from kiosk import Kiosk, Xvfb, wait_until
from test_settings import SettingsCase

BACKGROUND = (20, 20, 30)
SIZES = ((1280, 800), (1366, 768), (1920, 1200), (3840, 2160))


def geometry(kiosk):
    """(x, y, width, height) of the kiosk's window on the screen."""
    out = subprocess.run(["xwininfo", "-id", kiosk.window_id()], env=kiosk.env(), check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    field = {line.split(":")[0].strip(): line.split(":")[1].strip() for line in out.splitlines() if ":" in line}
    return (int(field["Absolute upper-left X"]), int(field["Absolute upper-left Y"]), int(field["Width"]),
            int(field["Height"]))


def admin_layout_fits(img):
    """The admin screen laid out for the whole screen: its background in the
    four far corners, the version text in the top right one, and the rule
    under the title reaching both edges."""
    w, h = img.size
    pixels = np.asarray(img, dtype=np.int16)
    corners = [pixels[y, x] for x in (0, w - 1) for y in (0, h - 1)]
    if any(np.abs(c - BACKGROUND).max() > 2 for c in corners):
        return False
    version_box = pixels[: h // 10, w - w // 8:]
    if not (np.abs(version_box - BACKGROUND).max(axis=2) > 30).any():
        return False
    ruled = [y for y in range(h // 2) if np.abs(pixels[y, 0] - BACKGROUND).max() > 8
             and np.abs(pixels[y, w - 1] - BACKGROUND).max() > 8]
    return bool(ruled)


class WindowManager:
    """openbox on the test's display, as a desktop session would run one."""

    def __init__(self, display_name):
        self.display_name = display_name
        self.proc = None

    def start(self):
        env = dict(os.environ, DISPLAY=self.display_name)
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        d = display.Display(self.display_name)
        check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")
        try:
            wait_until(lambda: d.screen().root.get_full_property(check, X.AnyPropertyType) is not None,
                       what="window manager running")
        finally:
            d.close()
        return self

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait(10)


def set_screen_size(display_name, width, height):
    """The screen's size changed with xrandr, as a new monitor or resolution
    would: Xvfb switches only to modes it has been given."""
    env = dict(os.environ, DISPLAY=display_name)
    name = f"{width}x{height}"
    modes = subprocess.run(["xrandr"], env=env, check=True, stdout=subprocess.PIPE, text=True).stdout
    if not any(line.split() and line.split()[0] == name for line in modes.splitlines()[2:]):
        subprocess.run(["xrandr", "--newmode", name, "0", str(width), "0", "0", "0", str(height), "0", "0", "0"],
                       env=env, check=True)
        subprocess.run(["xrandr", "--addmode", "screen", name], env=env, check=True)
    subprocess.run(["xrandr", "--output", "screen", "--mode", name], env=env, check=True)


@unittest.skipUnless(shutil.which("openbox") and shutil.which("xrandr"), "needs openbox and xrandr (scripts/setup.sh)")
class AnyScreen(unittest.TestCase):
    def start(self, size, window_manager):
        xvfb = Xvfb(size).start()
        self.addCleanup(xvfb.stop)
        if window_manager:
            self.addCleanup(WindowManager(xvfb.display).start().stop)
        k = Kiosk(xvfb.display)
        self.addCleanup(k.cleanup)
        k.path("videos").mkdir()
        k.start()
        k.focus()
        return k

    def check_covers(self, k, size):
        wait_until(lambda: geometry(k) == (0, 0, *size), what=f"window at (0, 0) of {size}")
        k.wait_for_screen(lambda img: img.size == size and admin_layout_fits(img), what="admin screen fitting")

    def test_window_covers_the_screen_and_follows_its_size(self):
        for window_manager in (False, True):
            for size in SIZES:
                with self.subTest(size=size, window_manager=window_manager):
                    try:
                        k = self.start(size, window_manager)
                        k.keys("ctrl+shift+a")
                        k.wait_for_log("Entering assignment mode")
                        self.check_covers(k, size)
                        if size == SIZES[-1]:
                            # A smaller screen and back, as a swapped monitor.
                            for new in (SIZES[2], size):
                                set_screen_size(k.display, *new)
                                self.check_covers(k, new)
                    finally:
                        self.doCleanups()


class UncoveredPicture(SettingsCase):
    def test_picture_comes_back_when_a_window_over_it_goes(self):
        k = self.kiosk
        k.path("videos").mkdir()
        k.start()
        k.focus()
        k.keys("ctrl+shift+a")  # a picture that stays as it is
        k.wait_for_log("Entering assignment mode")
        shown = k.wait_for_screen(admin_layout_fits, what="admin screen")

        # Another program's window over the middle of the picture, then gone.
        d = display.Display(k.display)
        screen = d.screen()
        cover = screen.root.create_window(600, 300, 700, 400, 0, screen.root_depth,
                                          background_pixel=screen.white_pixel, override_redirect=True)
        cover.map()
        d.sync()
        k.wait_for_screen(lambda img: img.getpixel((950, 500)) == (255, 255, 255), what="the other window")
        cover.destroy()
        d.sync()
        d.close()
        before = np.asarray(shown, dtype=np.int16)
        k.wait_for_screen(lambda img: np.array_equal(np.asarray(img, dtype=np.int16), before),
                          what="the kiosk's picture again")

    def test_picture_comes_back_when_a_cancelled_dialog_closes(self):
        k = self.start()
        self.open_tab(1)
        shown = k.wait_for_screen(lambda img: True, what="the Logo tab")
        k.keys("Return")  # Enter on "Browse..."
        wait_until(self.other_windows, what="file dialog")
        k.wait_for_screen(lambda img: img != shown, what="the dialog on screen")
        k.keys("Escape")
        wait_until(lambda: not self.other_windows(), what="dialog closed")
        before = np.asarray(shown, dtype=np.int16)
        k.wait_for_screen(lambda img: np.array_equal(np.asarray(img, dtype=np.int16), before),
                          what="the kiosk's picture again")


if __name__ == "__main__":
    unittest.main()
