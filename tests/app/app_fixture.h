#pragma once
// A KioskApp in a temporary folder with a controllable clock, a fake player
// and recorded platform hooks, for tests of actions and frame logic.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/kiosk_app.h"
#include "common/logging.h"
#include "decoder/player_view_ffmpeg.h"
#include "support/scratch_folder.h"

namespace tessivo::testing {

using test::read_file;
using test::write_file;

// What the kiosk handed its play log, in order.
struct RecordedPlayLog final : PlayLog {
    std::vector<PlayLogRecord> records;
    void record(PlayLogRecord r) override { records.push_back(std::move(r)); }
    std::vector<ScanRecord> scans() const { return all<ScanRecord>(); }
    std::vector<VideoEndRecord> ends() const { return all<VideoEndRecord>(); }

private:
    // Picks the records of one alternative out of the variant, keeping their order; the result is
    // a copy, so later records do not show up in it.
    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& r : records)
            if (const auto* x = std::get_if<T>(&r)) out.push_back(*x);
        return out;
    }
};

// The reducer's effects with a fake player: the test decides how each open
// ends and when the playing video reaches its end. What acts on the world
// (play, stop, save) is recorded in order; listings, existence checks and
// saves reach the scratch folder, which holds no media.
struct RecordedEffects {
    std::vector<std::string> calls;  // "play a.mp4" (the file's name), "stop", "save", "save waiting", "volume 0.5"
    std::vector<Config> saved;       // what each save was given
    Status play_result;              // what play returns at once
    // What the next open comes to; none: it is still running.
    std::optional<Status> open_result = Status{};
    bool opening = false;
    bool loaded = false;  // a video opened and not stopped since
    int ends = 0;         // ends the loaded video reached that the kiosk has not taken

    std::vector<std::string> take_calls() { return std::exchange(calls, {}); }

    KioskEffects bind(KioskApp& app, const Instant& clock) {
        KioskEffects effects = real_effects(app);
        effects.play = [this](const std::string& path) -> Status {
            calls.push_back("play " + std::filesystem::path(path).filename().string());
            if (!play_result) return play_result;
            opening = true;
            loaded = false;
            return {};
        };
        effects.stop = [this] {
            calls.push_back("stop");
            opening = false;
            loaded = false;
        };
        effects.take_open_outcome = [this]() -> std::optional<Status> {
            if (!opening || !open_result) return std::nullopt;
            opening = false;
            loaded = open_result->ok();
            return *open_result;
        };
        effects.opening = [this] { return opening; };
        effects.set_volume = [this](float volume) { calls.push_back(fmt::format("volume {}", volume)); };
        effects.take_video_end = [this] {
            if (ends > 0) {
                --ends;
                return true;
            }
            return !loaded;  // nothing loaded, or a video that stopped by itself
        };
        effects.save = [this, write = effects.save](const Config& config, SaveTiming timing) {
            calls.push_back(timing == SaveTiming::Waiting ? "save waiting" : "save");
            saved.push_back(config);
            return write(config, timing);
        };
        effects.now = [&clock] { return clock; };
        return effects;
    }
};

struct AppFixture {
    test::ScratchFolder dir;
    Instant clock = Instant{} + std::chrono::hours(1);
    std::vector<std::string> opened_urls;
    std::optional<std::string> next_image_choice;   // what the file dialog returns
    std::optional<std::string> next_folder_choice;  // what the folder dialog returns
    std::vector<std::string> folder_dialog_starts;
    int image_dialogs_opened = 0;
    std::shared_ptr<RecordedPlayLog> play_log = std::make_shared<RecordedPlayLog>();
    RecordedEffects effects;
    std::unique_ptr<KioskApp> app;

    // Videos are empty files: enough for listings, existence checks and the fake player.
    explicit AppFixture(const std::vector<std::string>& videos = {}) {
        logs::init();
        std::filesystem::create_directories(dir.root() / "videos");
        for (const auto& v : videos) write_file((dir.root() / "videos" / v).string(), "");
        Config config;
        config.video_directory = (dir.root() / "videos").string();
        config.logo.path = "";
        app = std::make_unique<KioskApp>(KioskApp{
            .config = config,
            .config_path = dir.path("config.json"),
            // Never reached: the effects stand in for it.
            .player = VideoPlayer(nullptr,
                                  [](const std::string&, const PlayerOptions&) -> Result<std::unique_ptr<PlayerView>> {
                                      return Error::make("no player in these tests");
                                  }),
            .idle_screen = {},
            .update_receiver = std::make_shared<UpdateChannel>(),
            .update_outcome = std::nullopt,
            .tag_reader = TagReader(config.input_timeout_ms, false),
            .state = IdleState{},
            .mapping_store = std::make_shared<TagMappingStore>(dir.path("mapping.json")),
            .key_logging = false,
            .hooks = {},
            .effects = {},
        });
        app->effects = effects.bind(*app, clock);
        app->play_log = play_log;
        app->background_wait = std::chrono::seconds(30);  // mapping saves and lists land in the frame that asked
        app->hooks.choose_image_file = [this] {
            ++image_dialogs_opened;
            return next_image_choice;
        };
        app->hooks.choose_folder = [this](const std::string& start) {
            folder_dialog_starts.push_back(start);
            return next_folder_choice;
        };
        app->hooks.open_url = [this](const std::string& url) -> Status {
            opened_urls.push_back(url);
            return {};
        };
    }

    // The outcome's numeric value is the index into the scan counts, taken from a snapshot at the
    // fixture's current time.
    size_t scans_counted(ScanOutcome outcome) const {
        return app->metrics->snapshot(clock).scans[static_cast<size_t>(outcome)];
    }

    KioskApp& operator*() { return *app; }
    KioskApp* operator->() { return app.get(); }
    // Throws std::bad_variant_access unless the app is in the admin state, so a test has to enter
    // that state first.
    AdminState& admin() { return std::get<AdminState>(app->state); }
    // Settings are written in the background; what is on disk once they are.
    std::string config_on_disk() const {
        // Without the flush the read could come before the background write and return the
        // previous contents.
        app->config_saver->flush();
        return read_file(dir.path("config.json"));
    }
    // Moves just the clock: no real time passes, and the app sees the change when it next calls
    // now.
    void advance(std::chrono::milliseconds ms) { clock += ms; }
};

// A video's path in the fixture's folder, as the reducer builds it.
inline std::string video(const AppFixture& fx, const std::string& name) { return fx.dir.path("videos/" + name); }

}  // namespace tessivo::testing
