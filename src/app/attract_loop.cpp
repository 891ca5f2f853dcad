#include "app/attract_loop.h"

#include <algorithm>
#include <string>

#include "common/logging.h"
#include "os/utf8_path.h"
#include "player/video_library.h"

namespace tessivo {
namespace {

bool configured(const KioskApp& app) { return !app.exhibit.attract.videos.empty(); }

// Logged once: a file that stays missing must not fill the log every 5 minutes.
void fall_back_to_logo(KioskApp& app, IdleState& idle, const Error& error) {
    AttractMemory& memory = app.attract_memory;
    if (!memory.failure_logged) {
        logs::core().error("{}; showing the logo, trying again in 5 minutes", error.message);
        logs::log_cause(logs::core(), error);
        memory.failure_logged = true;
    }
    memory.failed_at = app.effects.now();
    idle.hold_picture = false;
    if (idle.attract) {
        idle.attract.reset();
        app.effects.stop();
    }
}

void start(KioskApp& app, IdleState& idle, size_t index) {
    const std::string& name = app.exhibit.attract.videos[index];
    const std::string path = video_path(app.config.video_directory, name);
    app.attract_memory.next = index;
    if (!app.effects.file_exists(path)) {
        idle.attract.reset();
        return fall_back_to_logo(app, idle, Error::make("Attract video not found: " + path));
    }
    app.effects.set_volume(static_cast<float>(std::min(app.exhibit.attract.volume, app.exhibit.sound.max_volume)));
    if (Status played = app.effects.play(path); !played) {
        idle.attract.reset();
        return fall_back_to_logo(app, idle,
                                 Error::make("Failed to play attract video: " + path, played.error().detailed()));
    }
    idle.attract = AttractPlay{index, path};
}

void follow_open(KioskApp& app, IdleState& idle) {
    AttractPlay& play = *idle.attract;
    auto outcome = app.effects.take_open_outcome();
    if (!outcome && app.effects.opening()) return;
    if (outcome && *outcome) {
        play.opening = false;
        play.started = app.effects.now();
        idle.hold_picture = false;  // replaced by this picture in the same frame
        AttractMemory& memory = app.attract_memory;
        memory.failed_at.reset();
        if (memory.failure_logged) {
            logs::core().info("Attract video playing again: {}", utf8_of(path_from_utf8(play.video_path).filename()));
            memory.failure_logged = false;
        }
        return;
    }
    const std::string path = play.video_path;
    fall_back_to_logo(app, idle,
                      outcome ? Error::make("Failed to play attract video: " + path, outcome->error().detailed())
                              : Error::make("Failed to play attract video: " + path));
}

}  // namespace

void attract_step(KioskApp& app) {
    app.metrics->set_attract_configured(configured(app));
    auto* idle = std::get_if<IdleState>(&app.state);
    if (!idle) return;
    // After a fade to black the screen stays black: the loop waits for the logo's return.
    if (!configured(app) || !app.idle_screen.show_logo) {
        idle->hold_picture = false;
        if (idle->attract) stop_attract(app);
        return;
    }
    const size_t count = app.exhibit.attract.videos.size();
    if (!idle->attract) {
        const auto& failed_at = app.attract_memory.failed_at;
        if (failed_at && saturating_elapsed(*failed_at, app.effects.now()) < kAttractRetry) {
            idle->hold_picture = false;  // no attract picture is coming to replace it
            return;
        }
        return start(app, *idle, app.attract_memory.next % count);
    }
    if (idle->attract->opening) return follow_open(app, *idle);
    if (!app.effects.take_video_end()) return;
    app.metrics->count_attract_loop();
    if (count == 1) return;  // the view plays it again from its start itself
    start(app, *idle, (idle->attract->index + 1) % count);
}

void retry_attract(KioskApp& app) { app.attract_memory.failed_at.reset(); }

void stop_attract(KioskApp& app) {
    app.attract_memory.next = 0;
    auto* idle = std::get_if<IdleState>(&app.state);
    if (!idle || !idle->attract) return;
    idle->attract.reset();
    idle->hold_picture = false;
    app.effects.stop();
}

bool attract_picture_shown(const KioskApp& app) {
    const auto* idle = std::get_if<IdleState>(&app.state);
    return idle && (idle->hold_picture || (idle->attract && !idle->attract->opening));
}

void restore_visitor_volume(KioskApp& app) {
    if (configured(app))
        app.effects.set_volume(static_cast<float>(sound_volume(app.exhibit, VideoPlayer::kDefaultVolume)));
}

}  // namespace tessivo
