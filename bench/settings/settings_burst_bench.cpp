// How long the UI thread spends on each of 20 Right presses on the Logo tab's
// Opacity row, each of which saves config.json. "background" is the kiosk as
// built; "waiting" also waits for each save to reach the disk, which is what
// every press cost when saves ran on the UI thread. The two alternate round by
// round on the same folder, so both see the same disk and the same load.
//   tessivo_settings_burst_bench [FOLDER [ROUNDS]]   (default: a folder in /var/tmp, 15 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/apply_action.h"
#include "config/config.h"

namespace {

using namespace tessivo;
using Millis = std::chrono::duration<double, std::milli>;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::unique_ptr<KioskApp> kiosk_on_opacity_row(const std::string& folder) {
    Config config;
    config.logo.path = "";
    auto app = std::make_unique<KioskApp>(KioskApp{
        .config = config,
        .config_path = folder + "/config.json",
        .player = VideoPlayer(nullptr,
                              [](const std::string&, const PlayerOptions&) -> Result<std::unique_ptr<PlayerView>> {
                                  return Error::make("no player in this benchmark");
                              }),
        .idle_screen = {},
        .update_receiver = std::make_shared<UpdateChannel>(),
        .update_outcome = std::nullopt,
        .tag_reader = TagReader(config.input_timeout_ms, false),
        .state = IdleState{},
        .mapping_store = std::make_shared<TagMappingStore>(folder + "/mapping.json"),
        .key_logging = false,
        .hooks = {},
        .effects = {},
    });
    app->effects = real_effects(*app);
    AdminState admin;
    admin.screen = AdminScreen::SettingsLogo;
    admin.highlighted_tab = SettingsTab::Logo;
    admin.on_tab_bar = false;
    admin.focus_row = 2;  // Opacity
    app->state = admin;
    return app;
}

// Per-press milliseconds of one burst of 20.
std::vector<double> burst(KioskApp& app, bool wait_for_disk) {
    app.config.logo.opacity = 0.0f;
    std::vector<double> presses;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        apply_action(app, Action::Right{});
        if (wait_for_disk) app.config_saver->flush();
        presses.push_back(Millis(std::chrono::steady_clock::now() - start).count());
    }
    app.config_saver->flush();
    return presses;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path("/var/tmp");
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
    std::string pattern = (base / "tessivo-settings-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    auto app = kiosk_on_opacity_row(pattern);
    std::vector<double> all[2], worst[2];
    for (int round = 0; round < rounds; ++round) {
        for (const bool wait : {false, true}) {
            const auto presses = burst(*app, wait);
            all[wait].insert(all[wait].end(), presses.begin(), presses.end());
            worst[wait].push_back(*std::max_element(presses.begin(), presses.end()));
        }
    }
    std::printf("20 Right presses on Opacity, %d rounds each, alternating (ms per press)\n", rounds);
    std::printf("%-12s %8s %8s %14s\n", "mode", "median", "p95", "median worst");
    for (const bool wait : {false, true}) {
        auto sorted = all[wait];
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-12s %8.3f %8.3f %14.3f\n", wait ? "waiting" : "background", median(all[wait]),
                    sorted[sorted.size() * 95 / 100], median(worst[wait]));
    }
    // The last press must be what the file holds once the kiosk has gone.
    app->config.logo.opacity = 0.0f;
    for (int i = 0; i < 7; ++i) apply_action(*app, Action::Right{});
    const float last = app->config.logo.opacity;
    app.reset();
    const auto on_disk = Config::load(pattern + "/config.json");
    std::error_code ec;
    fs::remove_all(pattern, ec);
    if (!on_disk || on_disk->logo.opacity != last) {
        std::printf("the file does not hold the last value %.2f: %s\n", static_cast<double>(last),
                    on_disk ? std::to_string(on_disk->logo.opacity).c_str() : on_disk.error().message.c_str());
        return 1;
    }
    std::printf("file after exit holds the last value: %.2f\n", static_cast<double>(on_disk->logo.opacity));
    return 0;
}
