#pragma once
// A KioskApp in a temporary folder with a controllable clock and recorded
// platform hooks, for tests of actions and frame logic.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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
    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const auto& r : records)
            if (const auto* x = std::get_if<T>(&r)) out.push_back(*x);
        return out;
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
    std::unique_ptr<KioskApp> app;

    // Videos are empty files: enough for listings and existence checks.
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
            .player = VideoPlayer(nullptr, open_player_view),
            .idle_screen = {},
            .update_receiver = std::make_shared<UpdateChannel>(),
            .update_outcome = std::nullopt,
            .tag_reader = TagReader(config.input_timeout_ms, false),
            .state = IdleState{},
            .mapping_store = std::make_shared<TagMappingStore>(dir.path("mapping.json")),
            .key_logging = false,
            .hooks = {},
            .now = [this] { return clock; },
        });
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

    size_t scans_counted(ScanOutcome outcome) const {
        return app->metrics->snapshot(clock).scans[static_cast<size_t>(outcome)];
    }

    KioskApp& operator*() { return *app; }
    KioskApp* operator->() { return app.get(); }
    AdminState& admin() { return std::get<AdminState>(app->state); }
    // Settings are written in the background; what is on disk once they are.
    std::string config_on_disk() const {
        app->config_saver->flush();
        return read_file(dir.path("config.json"));
    }
    void advance(std::chrono::milliseconds ms) { clock += ms; }
};

}  // namespace tessivo::testing
