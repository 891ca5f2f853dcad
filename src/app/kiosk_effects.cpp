#include "app/kiosk_effects.h"

#include "app/kiosk_app.h"
#include "os/regular_file.h"
#include "player/video_library.h"

namespace tessivo {

KioskEffects real_effects(KioskApp& app) {
    KioskApp* kiosk = &app;
    return KioskEffects{
        .play = [kiosk](const std::string& path) { return kiosk->player.play(path); },
        .stop = [kiosk] { kiosk->player.stop(); },
        .take_open_outcome = [kiosk] { return kiosk->player.take_open_outcome(); },
        .opening = [kiosk] { return kiosk->player.opening(); },
        .take_video_end =
            [kiosk] {
                PlayerView* view = kiosk->player.view();
                if (!view) return true;
                // Taken first, so that each end counts once.
                return view->take_end() || view->state() == ViewState::Stopped;
            },
        .set_volume = [kiosk](float volume) { kiosk->player.set_volume(volume); },
        .file_exists = [](const std::string& path) { return file_exists(path); },
        .list_videos = [](const std::string& folder) { return list_videos(folder); },
        .save = [kiosk](const Config& config, SaveTiming timing) -> Status {
            auto text = serialize_config(config);
            if (!text) return text.error();
            if (timing == SaveTiming::Waiting)
                return kiosk->config_saver->save_now(kiosk->config_path, std::move(text.value()));
            kiosk->config_saver->save_later(kiosk->config_path, std::move(text.value()));
            return {};
        },
        .now = steady_now,
    };
}

}  // namespace tessivo
