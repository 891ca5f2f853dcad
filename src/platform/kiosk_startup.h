#pragma once
// Start-up after the command line: the window, and the application record
// built inside it.
#include <chrono>
#include <optional>
#include <string>

#include "common/result.h"
#include "player/media_checker.h"
#include "player/video_frame.h"

namespace tessivo {

struct Args {
    bool mock = false;
    std::string config = "./config.json";
    std::string mapping = "./mapping.json";
    std::string exhibit = "./exhibit.json";
    bool exhibit_named = false;  // given by --exhibit: then it must be there
    bool windowed = false;
    bool watch = false;  // take up other programs' changes to the files and the video folder
    std::string reader;  // the tag reader's own input device; empty: its keys come through the window
    std::string play_log = "./plays.jsonl";  // empty: no play log
    std::string metrics;                     // the Prometheus text file; empty: none
    std::chrono::milliseconds metrics_interval = std::chrono::seconds(15);
    std::optional<PictureKind> video_pictures;  // none: what suits the GL renderer
    MediaCheckSettings media_check;             // off unless asked for
    std::string presentation_log;               // each frame shown and what it showed; empty: none
};

// The media check's results, kept in the working folder: the video folder
// may be read-only or synced between kiosks.
inline constexpr const char* kMediaCheckCacheFile = ".tessivo-media-check.json";

// Opens the window, builds the kiosk and runs it until the window closes.
// The error is the shell's (including a failed build of the kiosk).
Status run_kiosk(const Args& args);

}  // namespace tessivo
