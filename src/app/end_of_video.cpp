#include <filesystem>
#include <system_error>

#include "app/frame_logic.h"
#include "common/logging.h"
#include "common/utf8.h"
#include "common/utf8_path.h"
#include "player/video_library.h"

namespace tessivo {
namespace {

void return_to_idle(KioskApp& app, bool show_logo) {
    app.idle_screen.show_logo = show_logo;
    app.state = IdleState{};
    app.player.stop();
}

bool ended(const KioskApp& app) {
    const PlayerView* view = app.player.view();
    if (!view) return true;
    const ViewState s = view->state();
    return s == ViewState::Stopped || s == ViewState::EndOfStream;
}

void play_next(KioskApp& app, const std::string& current_path) {
    std::optional<std::string> current;
    const std::string name = utf8_of(path_from_utf8(current_path).filename());
    if (is_valid_utf8(name)) current = name;

    auto list = playlist(app.config);
    if (!list) return return_to_idle(app, true);
    const auto index = next_video_index(current, list.value(), app.config.playback.loop_playlist);
    if (!index) return return_to_idle(app, true);

    const std::string& next = list.value()[*index];
    const std::string path = video_path(app.config.video_directory, next);
    std::error_code ec;
    [[maybe_unused]] const auto st = std::filesystem::status(path_from_utf8(path), ec);
    if (ec) {
        logs::core().warn("Next video not found: {}", path);
        return return_to_idle(app, true);
    }
    logs::core().info("Playing next video: {}", next);
    if (auto played = app.player.play(path); !played) {
        logs::core().error("Failed to play video: {}", played.error().message);
        return return_to_idle(app, true);
    }
    app.state = PlayingState{path, "", app.now(), std::nullopt};
}

}  // namespace

void end_of_video_step(KioskApp& app) {
    auto* playing = std::get_if<PlayingState>(&app.state);
    if (!playing) return;

    if (playing->fade) {
        const Fade fade = *playing->fade;
        const auto elapsed_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(saturating_elapsed(fade.start, app.now())).count();
        float progress = static_cast<float>(elapsed_ms) / static_cast<float>(fade.duration);
        if (fade.duration == 0 || progress > 1.0f) progress = 1.0f;  // 0/0 counts as done
        if (progress >= 1.0f) return_to_idle(app, !fade.to_black);
        return;
    }
    if (!ended(app)) return;

    switch (app.config.playback.end_behavior) {
        case EndBehavior::FadeToLogo:
            logs::core().info("Video ended, fading to logo");
            playing->fade = Fade{app.now(), app.config.playback.fade_duration_ms, false};
            break;
        case EndBehavior::FadeToBlack:
            logs::core().info("Video ended, fading to black");
            playing->fade = Fade{app.now(), app.config.playback.fade_duration_ms, true};
            break;
        case EndBehavior::PlayNextVideo: {
            logs::core().info("Video ended, playing next video");
            const std::string current = playing->video_path;
            play_next(app, current);
            break;
        }
        case EndBehavior::HoldLastFrame:
            break;
    }
}

}  // namespace tessivo
