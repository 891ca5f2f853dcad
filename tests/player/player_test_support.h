#pragma once
// Shared by the player tests: generated media files, a fake audio device
// whose "hardware" is a thread calling the mixer, and a headless frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/logging.h"
#include "decoder/player_view_ffmpeg.h"
#include "player/audio_sink.h"
#include "player/video_player.h"
#include "support/log_capture.h"

namespace tessivo::test {

inline constexpr auto kGenerous = std::chrono::seconds(30);  // loaded 2-core CI machine

// Path of a generated fixture (see tests/fixtures/make_media.sh); generated
// once per script version, shared by every test process. A cross-built test
// cannot run the script itself: TESSIVO_TEST_MEDIA names the folder the build
// machine made for it.
inline std::string media(const std::string& name) {
    static const std::string folder = []() -> std::string {
        if (const char* made = std::getenv("TESSIVO_TEST_MEDIA"); made && *made) return made;
        const std::string fixtures = std::string(TESSIVO_SOURCE_DIR) + "/tests/fixtures/";
        const std::string script = fixtures + "make_media.sh";
        std::stringstream text;  // of every script the media come from
        for (const char* file :
             {"make_media.sh", "make_colour_bars.sh", "make_hdr_clips.sh", "make_subtitle_pictures.py"}) {
            std::ifstream in(fixtures + file);
            text << in.rdbuf();
        }
        const auto dir = std::filesystem::temp_directory_path() /
                         ("tessivo-player-media-" + std::to_string(std::hash<std::string>{}(text.str())));
        const std::string command = "sh '" + script + "' '" + dir.string() + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not generate media with: " << command;
        return dir.string();
    }();
    return folder + "/" + name;
}

// Set while the fake device runs a mixer callback; the allocation counter
// in test_audio_mixing.cpp looks at it.
inline thread_local bool in_audio_callback = false;

class FakeAudioSink : public AudioSink {
public:
    FakeAudioSink() : device_([this] { run(); }) {}
    ~FakeAudioSink() override {
        quit_.store(true);
        device_.join();
    }

    AudioSpec spec() const override { return {}; }
    void set_mixer(Mixer mixer) override {
        std::lock_guard lock(device_lock_);
        mixer_ = std::move(mixer);
        mixers_set.fetch_add(1);
    }
    void resume() override { running_.store(true); }
    double buffered_seconds() const override { return 512.0 / 44100.0; }
    bool lost() const override { return lost_flag.load(); }
    bool ever_opened() const override { return opened_before.load(); }
    bool reopen() override {
        reopens.fetch_add(1);
        if (reopen_works.load()) lost_flag.store(false);
        return reopen_works.load();
    }
    bool has_mixer() {
        std::lock_guard lock(device_lock_);
        return static_cast<bool>(mixer_);
    }
    void set_gain(float value) override { gain.store(value); }
    void prefer_device(const std::string& name) override {
        std::lock_guard lock(device_lock_);
        preferred_ = name;
    }
    void before_video() override {
        std::lock_guard lock(device_lock_);
        devices_at_video_start.push_back(preferred_);
    }
    std::vector<std::string> video_start_devices() {
        std::lock_guard lock(device_lock_);
        return devices_at_video_start;
    }

    std::atomic<bool> lost_flag{false};
    std::atomic<bool> reopen_works{true};
    std::atomic<bool> opened_before{true};
    std::atomic<int> reopens{0};
    std::atomic<int> mixers_set{0};
    std::atomic<long> loud_samples{0};  // |sample| > 0.01
    std::atomic<long> callbacks{0};
    std::atomic<float> gain{1.0f};

private:
    void run() {
        std::vector<float> buffer(512 * 2);
        while (!quit_.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(11600));  // 512 frames at 44.1 kHz
            if (!running_.load() || lost_flag.load()) continue;
            std::lock_guard lock(device_lock_);  // as SDL holds the device lock around its callback
            if (!mixer_) continue;
            in_audio_callback = true;
            mixer_(buffer.data(), 512);
            in_audio_callback = false;
            callbacks.fetch_add(1);
            long loud = 0;
            for (float s : buffer) loud += std::fabs(s) > 0.01f ? 1 : 0;
            loud_samples.fetch_add(loud);
        }
    }

    std::mutex device_lock_;
    Mixer mixer_;
    std::string preferred_;                           // guarded by device_lock_
    std::vector<std::string> devices_at_video_start;  // guarded by device_lock_: preferred_ at each before_video()
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
    std::thread device_;  // last: starts after the fields above exist
};

// What a headless kiosk saw while driving a view frame by frame.
struct Playback {
    std::vector<std::shared_ptr<const VideoFrame>> frames;
    int ends_seen = 0;  // transitions into EndOfStream as state() reported them
    bool timed_out = false;
    Instant now{};  // the time last given to the view
};

// The time a frame loop gives a view: the real clock, or a clock of the
// loop's own that jumps to each picture's time once the decoder has it, so a
// clip plays as fast as it decodes. The sound's clock and the stall timer run
// on the real one: only a view without sound, on a clip shorter than its
// stall timeout, may be given time.
enum class Pace : uint8_t { RealTime, AsDecoded };

// The time to give the view next: the next picture's time once it is
// decoded; while the decoder is behind, time passes as it really does.
inline Instant next_instant(const PlayerView& view, Instant now) {
    if (view.first_picture() == FirstPicture::Ready) {
        if (const auto due = view.next_frame_due(now)) return std::max(now, *due);
    }
    const auto step = std::chrono::milliseconds(2);
    std::this_thread::sleep_for(step);
    return now + step;
}

// Runs the kiosk's frame order (take the end, then the due frame) until
// `done` says so or the generous deadline passes.
inline Playback drive(PlayerView& view, const std::function<bool(const Playback&, ViewState)>& done,
                      Pace pace = Pace::RealTime) {
    Playback seen;
    seen.now = SteadyClock::now();
    const auto deadline = SteadyClock::now() + kGenerous;
    for (;;) {
        if (view.take_end()) seen.ends_seen += 1;
        if (done(seen, view.state())) return seen;
        if (SteadyClock::now() > deadline) {
            seen.timed_out = true;
            return seen;
        }
        if (auto frame = view.take_due_frame(seen.now)) seen.frames.push_back(std::move(frame));
        if (pace == Pace::AsDecoded) {
            seen.now = next_instant(view, seen.now);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            seen.now = SteadyClock::now();
        }
    }
}

// Waits, up to the generous deadline, until `done` holds; returns whether it did.
inline bool eventually(const std::function<bool()>& done) {
    const auto deadline = SteadyClock::now() + kGenerous;
    while (!done()) {
        if (SteadyClock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// play() and the outcome of its open, as the kiosk sees them over its frames.
inline Status play_now(VideoPlayer& player, const std::string& path, float video_gain = 1.0f) {
    if (auto started = player.play(path, video_gain); !started) return started;
    std::optional<Status> outcome;
    if (!eventually([&] { return (outcome = player.take_open_outcome()).has_value(); }))
        return Error::make("no open outcome in time");
    return *outcome;
}

inline bool ended(ViewState state) { return state == ViewState::EndOfStream || state == ViewState::Stopped; }

}  // namespace tessivo::test
