#pragma once
// The attract loop: while the idle screen shows its logo and exhibit.json
// names attract videos, they play one after the other, looping, at the
// attract's own volume. An attract play is not a visitor's: it is left out
// of the play log and counted apart in the metrics.
#include <chrono>

#include "app/kiosk_app.h"

namespace tessivo {

// A video that would not play leaves the logo on screen until then.
inline constexpr auto kAttractRetry = std::chrono::minutes(5);

// Once per frame, idle or not: starts, follows and stops the loop's videos.
void attract_step(KioskApp& app);

// What may have made a failed video playable (the video folder, the exhibit
// file): the loop tries again at once.
void retry_attract(KioskApp& app);

// The attract's play, if one runs, is stopped; the loop starts again from
// its first video at the next idle frame that wants it.
void stop_attract(KioskApp& app);

// Whether a video picture is on screen while idle (the loop's, or one held
// for it): a hand-over holds it.
bool attract_picture_shown(const KioskApp& app);

// Before a visitor's video starts: the output back at the exhibit's level.
void restore_visitor_volume(KioskApp& app);

}  // namespace tessivo
