#include "app/attract_loop.h"
#include "app/frame_logic.h"
#include "app/play_events.h"
#include "common/logging.h"
#include "common/utf8.h"
#include "os/utf8_path.h"
#include "player/video_library.h"

namespace tessivo {
namespace {

void return_to_idle(KioskApp& app, bool show_logo) {
    // The attract loop comes back: a picture that no fade took away stays
    // until the loop's first one (a fade ends on the logo, which stays).
    const auto* playing = std::get_if<PlayingState>(&app.state);
    const bool hold =
        show_logo && !app.exhibit.attract.videos.empty() && playing && (!playing->fade || playing->fade->duration == 0);
    app.idle_screen.show_logo = show_logo;
    app.state = IdleState{std::nullopt, hold};
    app.effects.stop();
}

// The outcome of the open a tag or play-next started.
void finish_opening(KioskApp& app, const OpeningState& opening) {
    auto outcome = app.effects.take_open_outcome();
    if (!outcome && app.effects.opening()) return;
    if (outcome && *outcome) {
        note_play_started(app, opening.video_path);
        app.state = PlayingState{opening.video_path, opening.tag, app.effects.now(), std::nullopt, opening.scan};
        return;
    }
    if (outcome) {
        logs::core().error("Failed to play video: {}", outcome->error().message);
        logs::log_cause(logs::core(), outcome->error());
    }
    note_play_error(app);
    if (opening.scan) {
        const std::string name = utf8_of(path_from_utf8(opening.video_path).filename());
        note_scan(app, *opening.scan, opening.tag, name, ScanOutcome::Failed);
    }
    // A tag's video leaves the idle screen as it was; play-next returns to the logo.
    if (opening.tag.empty()) return return_to_idle(app, true);
    app.state = IdleState{};
    app.effects.stop();
}

void play_next(KioskApp& app, const std::string& current_path) {
    std::optional<std::string> current;
    const std::string name = utf8_of(path_from_utf8(current_path).filename());
    if (is_valid_utf8(name)) current = name;

    auto list = playlist(app.config, app.effects.list_videos);
    if (!list) return return_to_idle(app, true);
    const auto index = next_video_index(current, list.value(), app.config.playback.loop_playlist);
    if (!index) return return_to_idle(app, true);

    const std::string& next = list.value()[*index];
    const std::string path = video_path(app.config.video_directory, next);
    if (!app.effects.file_exists(path)) {
        logs::core().warn("Next video not found: {}", path);
        note_play_error(app);
        return return_to_idle(app, true);
    }
    logs::core().info("Playing next video: {}", next);
    if (auto played = app.effects.play(path); !played) {
        logs::core().error("Failed to play video: {}", played.error().message);
        logs::log_cause(logs::core(), played.error());
        note_play_error(app);
        return return_to_idle(app, true);
    }
    app.state = OpeningState{path, "", std::nullopt, true};  // no black between the two
}

void video_step(KioskApp& app) {
    if (const auto* opening = std::get_if<OpeningState>(&app.state)) return finish_opening(app, *opening);
    auto* playing = std::get_if<PlayingState>(&app.state);
    if (!playing) return;

    // Taken every frame, so that a looping view plays on (also under a fade)
    // and each end counts once.
    const bool ended = app.effects.take_video_end();
    if (playing->fade) {
        const Fade fade = *playing->fade;
        const auto elapsed_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(saturating_elapsed(fade.start, app.effects.now()))
                .count();
        float progress = static_cast<float>(elapsed_ms) / static_cast<float>(fade.duration);
        if (fade.duration == 0 || progress > 1.0f) progress = 1.0f;  // 0/0 counts as done
        if (progress >= 1.0f) return_to_idle(app, !fade.to_black);
        return;
    }
    if (!ended) return;
    note_video_end(app, EndReason::Ended);

    switch (app.config.playback.end_behavior) {
        case EndBehavior::FadeToLogo:
            logs::core().info("Video ended, fading to logo");
            playing->fade = Fade{app.effects.now(), app.config.playback.fade_duration_ms, false};
            break;
        case EndBehavior::FadeToBlack:
            logs::core().info("Video ended, fading to black");
            playing->fade = Fade{app.effects.now(), app.config.playback.fade_duration_ms, true};
            break;
        case EndBehavior::PlayNextVideo: {
            logs::core().info("Video ended, playing next video");
            const std::string current = playing->video_path;
            play_next(app, current);
            break;
        }
        case EndBehavior::HoldLastFrame: break;
    }
}

}  // namespace

void end_of_video_step(KioskApp& app) {
    video_step(app);
    attract_step(app);  // also where a video just gave way to the idle screen
}

}  // namespace tessivo
