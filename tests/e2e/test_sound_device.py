"""The output chosen by name in exhibit.json, on a private PulseAudio server with
two sinks named like an HDMI output and a headphone jack (the jack the default)."""

import json
import unittest

import numpy as np

import private_pulse
from kiosk import WINDOWS, KioskTestCase, wait_until
from test_playback import config
from test_exhibit_sound import make_tone_clip

HDMI = ("hdmi", "HDMI-Output")
JACK = ("jack", "Headphones")
# The default output's name as the system gives it: Wine calls its own after
# the sound system.
DEFAULT_NAME = "PulseAudio" if WINDOWS else JACK[1]


def tone_seconds(raw_path):
    """Seconds of sound (above -40 dBFS; the tone there is -26 dBFS) in a sink's recording."""
    if not raw_path.exists():
        return 0.0
    left = np.fromfile(raw_path, dtype="<f4")[0::2]
    return float(np.count_nonzero(np.abs(left) > 0.01)) / 44100


@unittest.skipUnless(private_pulse.available(), private_pulse.MISSING)
class SoundDevice(KioskTestCase):
    def setUp(self):
        super().setUp()
        self.pulse = private_pulse.PrivatePulse(self.kiosk.path("pulse")).start()
        self.addCleanup(self.pulse.stop)

    def start(self, device, sinks):
        k = self.kiosk
        self.pulse.add_sinks(sinks, default=JACK[0])
        make_tone_clip(k.path("videos") / "tone.mkv", 2)
        k.write("config.json", config())
        k.write("mapping.json", json.dumps({"0000000001": "tone.mkv"}))
        k.write("exhibit.json", json.dumps({"sound": {"device": device}}))
        # Under Wine: WASAPI, which Wine's own driver puts on the same server.
        k.start(env={"SDL_AUDIODRIVER": "wasapi" if WINDOWS else "pulseaudio",
                     "PULSE_SERVER": self.pulse.env["PULSE_SERVER"]})
        k.focus()
        return k

    def play(self, plays):
        k = self.kiosk
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing tone.mkv", count=plays)
        k.wait_for_log("Stopping video playback", count=plays)  # after the fade, when a tag plays again

    def heard(self, sink):
        return tone_seconds(self.pulse.recorded(sink[0]))

    def test_the_named_output_alone_plays_the_tone(self):
        k = self.start("HDMI", [HDMI, JACK])
        k.wait_for_log(r'Audio device: HDMI-Output \(asked for "HDMI"\)')
        self.play(1)
        wait_until(lambda: self.heard(HDMI) > 1.0, what="the tone on the HDMI sink")
        self.assertEqual(self.heard(JACK), 0.0, "nothing on the default output")

    def test_a_name_no_output_has_falls_back_to_the_default_and_says_so(self):
        k = self.start("Speakers", [HDMI, JACK])
        k.wait_for_log(r'No audio device named like "Speakers"; using the default device')
        k.wait_for_log(rf"Audio device: {DEFAULT_NAME} \(the default\)")
        self.play(1)
        wait_until(lambda: self.heard(JACK) > 1.0, what="the tone on the default sink")
        self.assertEqual(self.heard(HDMI), 0.0)

    def test_an_output_that_comes_back_is_taken_up_at_the_next_video_not_during_one(self):
        k = self.start("HDMI", [HDMI, JACK])
        self.play(1)
        wait_until(lambda: self.heard(HDMI) > 1.0, what="the tone on the HDMI sink")
        self.pulse.remove_sink(HDMI[0])  # the screen switched off between visitors
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing tone.mkv", count=2)
        # Gone from the list, or (Wine, which keeps listing it) failing to open.
        k.wait_for_log(r'(No audio device named like "HDMI"|Failed to open audio device HDMI-Output: .*); '
                       r'using the default device')
        wait_until(lambda: self.heard(JACK) > 0.5, what="the tone on the default sink")
        self.pulse.add_sinks([HDMI], default=JACK[0])  # and on again, during this video
        k.wait_for_log("Stopping video playback", count=2)
        self.assertEqual(self.heard(HDMI), 0.0, "no switch in the middle of a video")
        self.play(3)
        wait_until(lambda: self.heard(HDMI) > 1.0, what="the tone on the HDMI sink again")
        self.assertEqual(k.count(r'Audio device: HDMI-Output \(asked for "HDMI"\)'), 2)
