// Entry point of tessivo-player.so: the FFmpeg player view.
#include "modules/module_entries.h"
#include "player/player_view_ffmpeg.h"

extern "C" tessivo::Result<std::unique_ptr<tessivo::PlayerView>> tessivo_open_player_view(
    const std::string& path, const tessivo::PlayerOptions& options) {
    return tessivo::open_player_view(path, options);
}
