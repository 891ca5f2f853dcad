#pragma once
// What the reducer (apply_action and the end-of-video step) asks of the world
// outside the kiosk's record: the player, the disk and the clock. Start-up
// binds them to the real player and files; tests give fakes that record the
// calls, so the reducer runs with no media and no real time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "config/config.h"

namespace tessivo {

struct KioskApp;

enum class SaveTiming : uint8_t {
    InBackground,  // a burst of key presses must not wait for the disk; the writer logs its own failure
    Waiting,       // for changes whose status text must not claim a success that did not happen
};

struct KioskEffects {
    // Stops the current video, then starts opening the one at `path` in the
    // background, at its loudness correction (loudness_gain_db). Fails at
    // once only with "Video file not found: {}".
    std::function<Status(const std::string& path)> play;
    // The loudness correction `play` gives the video at `path`, in dB, when
    // videos are normalized (0 until the file is measured); none otherwise.
    std::function<std::optional<double>(const std::string& path)> loudness_gain_db = [](const std::string&) {
        return std::optional<double>{};
    };
    // Stops the video playing or opening.
    std::function<void()> stop;
    // The outcome of the open `play` started, exactly once; none while it
    // runs or when none runs.
    std::function<std::optional<Status>()> take_open_outcome;
    // Whether an open `play` started is still running.
    std::function<bool()> opening;
    // Whether the playing video reached an end since last asked (a looping
    // video then plays on), or has nothing more to show.
    std::function<bool()> take_video_end;
    // The output's level, glided to over 50 ms (VideoPlayer::set_volume).
    std::function<void(float volume)> set_volume;
    // Whether anything is at `path` (regular_file.h).
    std::function<bool(const std::string& path)> file_exists;
    // The videos of a folder (video_library.h).
    std::function<Result<std::vector<std::string>>(const std::string& folder)> list_videos;
    // Writes the settings to config.json. In the background only a failure
    // to turn them into text is returned.
    std::function<Status(const Config& config, SaveTiming timing)> save;
    // The steady clock.
    NowFn now = steady_now;
};

// The effects on `app`'s own player and config saver, its settings written to
// `app.config_path`. `app` must stay where it is while they are in use (the
// kiosk keeps its record behind a pointer).
KioskEffects real_effects(KioskApp& app);

}  // namespace tessivo
