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
#include "player/player_view_ffmpeg.h"
#include "common/logging.h"

namespace tessivo::testing {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tessivo-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct AppFixture {
    TempDir dir;
    Instant clock = Instant{} + std::chrono::hours(1);
    std::vector<std::string> opened_urls;
    std::optional<std::string> next_image_choice;   // what the file dialog returns
    std::optional<std::string> next_folder_choice;  // what the folder dialog returns
    std::vector<std::string> folder_dialog_starts;
    std::unique_ptr<KioskApp> app;

    // Videos are empty files: enough for listings and existence checks.
    explicit AppFixture(const std::vector<std::string>& videos = {}) {
        logs::init();
        std::filesystem::create_directories(dir.path() / "videos");
        for (const auto& v : videos) write_file((dir.path() / "videos" / v).string(), "");
        Config config;
        config.video_directory = (dir.path() / "videos").string();
        config.logo.path = "";
        app = std::make_unique<KioskApp>(KioskApp{
            .config = config,
            .config_path = dir.file("config.json"),
            .player = VideoPlayer(nullptr, open_player_view),
            .idle_screen = {},
            .update_receiver = std::make_shared<UpdateChannel>(),
            .update_outcome = std::nullopt,
            .tag_reader = TagReader(config.input_timeout_ms, false),
            .state = IdleState{},
            .mapping_store = std::make_shared<TagMappingStore>(dir.file("mapping.json")),
            .key_logging = false,
            .hooks = {},
            .now = [this] { return clock; },
        });
        app->hooks.choose_image_file = [this] { return next_image_choice; };
        app->hooks.choose_folder = [this](const std::string& start) {
            folder_dialog_starts.push_back(start);
            return next_folder_choice;
        };
        app->hooks.open_url = [this](const std::string& url) -> Status {
            opened_urls.push_back(url);
            return {};
        };
    }

    KioskApp& operator*() { return *app; }
    KioskApp* operator->() { return app.get(); }
    AdminState& admin() { return std::get<AdminState>(app->state); }
    // Settings are written in the background; what is on disk once they are.
    std::string config_on_disk() const {
        app->config_saver->flush();
        return read_file(dir.file("config.json"));
    }
    void advance(std::chrono::milliseconds ms) { clock += ms; }
};

}  // namespace tessivo::testing
