"""The installed kiosk (TESSIVO_BIN) starts under Xvfb in a fresh folder, writes
its default files there and shows the idle screen with the built-in logo."""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from kiosk import KioskTestCase, close, region_has  # noqa: E402

BACKGROUND = (20, 20, 30)


class InstalledKiosk(KioskTestCase):
    def test_shows_the_idle_screen(self):
        k = self.kiosk
        k.start()
        self.assertTrue(k.path("config.json").exists() and k.path("mapping.json").exists())
        k.wait_for_screen(lambda img: close(img.getpixel((5, 5)), BACKGROUND, 2)
                          and region_has(img, (700, 200, 1220, 700), (255, 110, 100), 60),
                          what="idle screen with the logo")
        k.focus()
        k.keys("Escape")
        self.assertEqual(k.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
