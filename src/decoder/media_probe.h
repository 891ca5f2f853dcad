#pragma once
// Checks one video file with this build's own demuxers and decoders, as the
// player will open it: the first picture and a picture near the end (a file
// cut short by an interrupted copy opens and starts, and fails only there),
// and, when asked, the loudness of its sound. Never opens anything but a
// regular file, and never allocates a picture beyond the player's limits.
#include <string>

#include "player/media_check.h"

namespace tessivo {

MediaCheck check_media_file(const std::string& path, bool measure_loudness, const KeepChecking& keep_going);

}  // namespace tessivo
