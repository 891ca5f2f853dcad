#pragma once
// The player view built on FFmpeg's libraries. Tests and benchmarks link it
// directly; the kiosk loads it as a module once its first frame is on screen.
#include <memory>
#include <string>

#include "common/result.h"
#include "player/video_player.h"

namespace tessivo {

Result<std::unique_ptr<PlayerView>> open_player_view(const std::string& path, const PlayerOptions& options = {});

}  // namespace tessivo
