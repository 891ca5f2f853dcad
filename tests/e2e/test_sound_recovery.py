"""A kiosk that starts before its sound device gets its sound once the device appears."""

import json

from kiosk import KioskTestCase, make_clip, wait_until
from test_playback import config, dominant_frequency


class SoundRecovery(KioskTestCase):
    def test_sound_comes_back_without_a_restart(self):
        k = self.kiosk
        make_clip(k.path("videos") / "tone.mp4", color="red", tone_hz=440, seconds=2)
        k.write("config.json", config())
        k.write("mapping.json", json.dumps({"0000000001": "tone.mp4"}))
        # SDL's disk driver cannot open its file until its folder exists.
        audio = k.path("later") / "audio.raw"
        k.start(env={"SDL_DISKAUDIOFILE": str(audio)})
        k.focus()
        k.wait_for_log("Failed to initialize audio device: .*Video will play without audio.")
        audio.parent.mkdir()
        k.wait_for_log("Audio device reopened")
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing tone.mp4")
        freq = wait_until(lambda: audio.exists() and dominant_frequency(audio), what="the tone in the disk audio file")
        self.assertAlmostEqual(freq, 440, delta=8)
        self.assertEqual(k.count("Failed to reopen audio device"), 1, "the outage is logged once, not every retry")
