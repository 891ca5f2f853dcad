#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/config.h"

namespace tessivo {

// Video files (mp4, mov, avi, mkv, webm in any case) directly inside `folder`,
// sorted byte-wise; a name that is not UTF-8 is left out, with one warning
// naming it. Errors: "Video directory not found: {}",
// "Failed to read video directory: {}" (OS error as cause), or the OS error.
Result<std::vector<std::string>> list_videos(const std::string& folder);

using VideoLister = std::function<Result<std::vector<std::string>>(const std::string& folder)>;

// `video_order` when it has entries, otherwise the folder listing `list` gives.
Result<std::vector<std::string>> playlist(const Config& config, const VideoLister& list = list_videos);

// Position of the video to play after `current`, or none to stop.
std::optional<size_t> next_video_index(const std::optional<std::string>& current,
                                       const std::vector<std::string>& playlist, bool loop_playlist);

// video_directory joined with a video name.
std::string video_path(const std::string& folder, const std::string& name);

}  // namespace tessivo
