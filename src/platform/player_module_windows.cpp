// FFmpeg's few DLLs load in milliseconds on Windows: the player is linked in,
// and there is nothing to load after the first frame.
#include "platform/player_module.h"

#include "decoder/media_probe.h"
#include "decoder/player_view_ffmpeg.h"

namespace tessivo {

void start_loading_player_module() {}

PlayerViewOpener player_module_opener() {
    return [](const std::string& path, const PlayerOptions& options) { return open_player_view(path, options); };
}

CheckMediaFile player_module_checker() { return check_media_file; }

}  // namespace tessivo
