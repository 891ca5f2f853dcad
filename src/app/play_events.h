#pragma once
// Scans and plays as the play log and the metrics see them. Called where the
// state changes (apply_action, the end-of-video step) and by the window
// shell once a picture is on screen. UI thread.
#include <optional>
#include <string>

#include "app/kiosk_app.h"

namespace tessivo {

// A scan whose outcome is known now.
void note_scan(KioskApp& app, const PendingScan& scan, const std::string& tag, std::optional<std::string> video,
               ScanOutcome outcome);
// A video (a tag's or play-next's) that could not be played.
void note_play_error(KioskApp& app);
// The open of a video succeeded: it plays from now, its first picture about
// to go on screen.
void note_play_started(KioskApp& app, const std::string& video_path);
// A frame went to the screen at `shown`: a new video's first picture gives
// its scan's line the time from the tag's Enter.
void note_frame_shown(KioskApp& app, Instant shown);
// The video playing or opening stops, or reached its end (logged once per video).
void note_video_end(KioskApp& app, EndReason reason);

}  // namespace tessivo
