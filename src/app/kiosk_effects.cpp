#include "app/kiosk_effects.h"

#include <cmath>

#include "app/kiosk_app.h"
#include "os/regular_file.h"
#include "os/utf8_path.h"
#include "player/video_library.h"

namespace tessivo {

namespace {

std::optional<double> loudness_gain_db(const KioskApp& app, const std::string& path) {
    const MediaChecker* check = app.media_check.get();
    if (check == nullptr || !check->normalizing()) return std::nullopt;
    return check->gain_for(utf8_of(path_from_utf8(path).filename()));
}

}  // namespace

KioskEffects real_effects(KioskApp& app) {
    KioskApp* kiosk = &app;
    return KioskEffects{
        .play =
            [kiosk](const std::string& path) {
                const double gain_db = loudness_gain_db(*kiosk, path).value_or(0.0);
                return kiosk->player.play(path, static_cast<float>(std::pow(10.0, gain_db / 20.0)));
            },
        .loudness_gain_db = [kiosk](const std::string& path) { return loudness_gain_db(*kiosk, path); },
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
