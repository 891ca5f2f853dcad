"""With --watch, files another program changes (a sync tool, a script) take
effect without a restart: mapping.json replaced by rename or edited in place, a
broken one left out, config.json's video folder and logo, a playing video
replaced on disk, and the files of a settings folder deleted and made again.
Without --watch, the files are read at start only."""

import json
import os
import shutil
import time

from PIL import Image

from kiosk import KioskTestCase, close, make_clip

RED = (254, 0, 0)
GREEN = (0, 128, 0)
BLUE = (0, 0, 254)
MAGENTA = (255, 0, 255)


def config(**overrides):
    base = {
        "video_directory": "./videos", "input_timeout_ms": 50, "playback_cooldown_ms": 2000,
        "admin_code_enabled": True, "logo": {"path": ""},
        "playback": {"scale_mode": "stretch", "end_behavior": "fade_to_black", "fade_duration_ms": 500},
    }
    base.update(overrides)
    return json.dumps(base)


class FileChanges(KioskTestCase):
    def start(self, clips, mapping, watch=True, folder=".", **overrides):
        k = self.kiosk
        for path, args in clips.items():
            make_clip(k.path(path), audio=False, **args)
        k.write(f"{folder}/config.json", config(**overrides))
        k.write(f"{folder}/mapping.json", json.dumps(mapping))
        k.start(*(["--watch"] if watch else []), *(["--config", f"{folder}/config.json", "--mapping",
                                                   f"{folder}/mapping.json"] if folder != "." else []))
        k.focus()
        return k

    def replace_by_rename(self, name, text):
        tmp = self.kiosk.write(f".{name}.sync-tmp", text)
        os.rename(tmp, self.kiosk.path(name))

    def reloaded(self, name, count):
        self.kiosk.wait_for_log(rf"\./{name} was changed by another program; reloaded", count=count)

    def plays(self, color, what):
        self.kiosk.wait_for_screen(lambda img: close(img.getpixel((960, 540)), color, 12), what=what)

    def test_mapping_replaced_by_rename_edited_in_place_and_broken(self):
        k = self.start({"videos/red.mp4": dict(color="red", seconds=1), "videos/blue.mp4": dict(color="blue", seconds=1)},
                       {"0000000001": "red.mp4"})
        self.replace_by_rename("mapping.json", json.dumps({"0000000001": "red.mp4", "0000000002": "blue.mp4"}))
        self.reloaded("mapping.json", 1)
        k.scan("0000000002")
        k.wait_for_log("Tag 0000000002 -> playing blue.mp4")
        self.plays(BLUE, "blue picture")
        # Edited in place, as an editor without atomic saves does.
        with open(k.path("mapping.json"), "w") as f:
            f.write(json.dumps({"0000000001": "red.mp4", "0000000003": "red.mp4"}))
        self.reloaded("mapping.json", 2)
        k.wait_for_log("Stopping video playback")
        k.scan("0000000003")
        k.wait_for_log("Tag 0000000003 -> playing red.mp4")
        k.wait_for_log("Stopping video playback", count=2)
        # A broken file is logged with its position and left out: the old mappings still play.
        k.write("mapping.json", '{\n  "0000000004": "blue.mp4",\n')
        k.wait_for_log(r"Failed to parse mapping file: \./mapping\.json: .*line 3, column 1.*keeping what is in use")
        k.scan("0000000004")
        k.wait_for_log("Unknown tag: 0000000004")
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing red.mp4")
        self.assertEqual(k.count("Failed to parse mapping file"), 1)

    def test_video_folder_and_logo_changed_in_config_show_on_the_next_idle_screen(self):
        k = self.start({"videos/clip.mp4": dict(color="red", seconds=1), "other/clip.mp4": dict(color="green", seconds=1)},
                       {"0000000001": "clip.mp4"})
        Image.new("RGB", (400, 400), MAGENTA).save(k.path("logo.png"))
        self.replace_by_rename("config.json", config(video_directory="./other",
                                                     logo={"path": "./logo.png", "display_mode": "centered"}))
        self.reloaded("config.json", 1)
        k.wait_for_screen(lambda img: close(img.getpixel((960, 540)), MAGENTA, 4), what="the new logo")
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing clip.mp4")
        self.plays(GREEN, "the clip of the new video folder")

    def test_a_playing_video_replaced_on_disk_plays_to_its_end(self):
        k = self.start({"videos/clip.mp4": dict(color="red", seconds=5)}, {"0000000001": "clip.mp4"})
        make_clip(k.path("incoming.mp4"), color="blue", seconds=1, audio=False)
        k.scan("0000000001")
        self.plays(RED, "red picture")
        os.rename(k.path("incoming.mp4"), k.path("videos/clip.mp4"))
        k.wait_for_log("Video folder changed: 1 videos")
        self.assertTrue(close(k.screenshot().getpixel((960, 540)), RED, 12))
        k.wait_for_log("Video ended, fading to black")
        self.assertNotIn("Failed", k.log())

    def test_a_settings_folder_deleted_and_made_again_is_taken_up(self):
        k = self.start({"videos/red.mp4": dict(color="red", seconds=1), "videos/blue.mp4": dict(color="blue", seconds=1)},
                       {"0000000001": "red.mp4"}, folder="./settings")
        shutil.rmtree(k.path("settings"))
        k.wait_for_log(r"Failed to read \./settings/mapping\.json")  # the deletion was seen
        # Made again at once, the files written before the kiosk can have looked.
        os.mkdir(k.path("settings"))
        k.write("settings/config.json", config())
        k.write("settings/mapping.json", json.dumps({"0000000002": "blue.mp4"}))
        k.wait_for_log(r"\./settings/mapping\.json was changed by another program; reloaded")
        k.scan("0000000002")
        k.wait_for_log("Tag 0000000002 -> playing blue.mp4")
        self.plays(BLUE, "blue picture")

    def test_a_new_video_leaves_the_assign_selection_on_its_video(self):
        k = self.start({"videos/b.mp4": dict(color="red", seconds=1), "videos/c.mp4": dict(color="blue", seconds=1)},
                       {})
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        k.keys("Down")  # c.mp4
        # Before the next scan, a video arrives that sorts before the selected one.
        make_clip(k.path("incoming.mp4"), color="green", seconds=1, audio=False)
        os.rename(k.path("incoming.mp4"), k.path("videos/a.mp4"))
        k.wait_for_log("Video folder changed: 3 videos")
        k.scan("0000000001")
        k.wait_for_log("Mapping tag 0000000001 to c.mp4")
        self.assertNotIn("to b.mp4", k.log())

    def test_a_new_reader_timeout_keeps_the_repeat_guard(self):
        k = self.start({"videos/a.mp4": dict(color="red", seconds=1)}, {})
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")
        k.scan("0000000001")
        first = time.monotonic()
        self.replace_by_rename("config.json", config(input_timeout_ms=80))
        self.reloaded("config.json", 1)
        # The same tag, still on the reader, read again within the two seconds.
        k.tag("0000000001")
        if time.monotonic() - first > 1.8:
            self.skipTest("the reload took too long here to read the tag again within two seconds")
        k.scan("0000000002")
        self.assertEqual(k.count("RFID Tag detected: 0000000001"), 1)

    def test_without_watch_changed_files_are_not_taken_up(self):
        k = self.start({"videos/red.mp4": dict(color="red", seconds=2), "videos/blue.mp4": dict(color="blue", seconds=1)},
                       {"0000000001": "red.mp4"}, watch=False)
        mapping = json.dumps({"0000000001": "red.mp4", "0000000002": "blue.mp4"})
        self.replace_by_rename("mapping.json", mapping)
        settings = config(admin_code_enabled=False)
        self.replace_by_rename("config.json", settings)
        # A whole video's time: far beyond the moment a watching kiosk would have read them.
        k.scan("0000000001")
        k.wait_for_log("Tag 0000000001 -> playing red.mp4")
        k.wait_for_log("Video ended, fading to black")
        k.wait_for_log("Stopping video playback")
        k.scan("0000000002")
        k.wait_for_log("Unknown tag: 0000000002")
        k.keys("ctrl+shift+a")
        k.wait_for_log("Entering assignment mode")  # admin access as it was at start
        self.assertNotIn("changed by another program", k.log())
        self.assertEqual(k.read("mapping.json").decode(), mapping)
        self.assertEqual(k.read("config.json").decode(), settings)
