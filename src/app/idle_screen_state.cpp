/*
 * Runs the notice shown when the video count is zero, and measures its age for expiry and fade.
 */
#include "app/idle_screen_state.h"

#include <algorithm>

namespace tessivo {

float elapsed_seconds(Instant from, Instant to) {
    const auto d = saturating_elapsed(from, to);
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
    return static_cast<float>(secs.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

void IdleScreenState::set_video_count(uint32_t count, Instant now) {
    // A positive count leaves a notice already showing to run out its time.
    if (count > 0) {
        video_count = count;
        return;
    }
    // Repeated zeros while a notice is set leave its time alone, so they cannot keep it from
    // expiring.
    if (video_count > 0 || !notice_text) {
        notice_text = NO_VIDEOS_NOTICE;
        notice_time = now;
    }
    video_count = 0;
}

void IdleScreenState::expire_notice(Instant now) {
    if (notice_time && elapsed_seconds(*notice_time, now) > NOTICE_SECONDS) {
        notice_text.reset();
        notice_time.reset();
    }
}

float notice_fade(float t) {
    // At 2.4 s the fade is 1 - 0.6 / 1.2 = 0.5.
    if (t < 1.8f) return 1.0f;
    return 1.0f - (t - 1.8f) / 1.2f;
}

}  // namespace tessivo
