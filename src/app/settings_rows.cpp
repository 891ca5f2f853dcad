/*
 * Gives settings rows their meaning and computes slider steps. The row functions must agree on one
 * layout: cooldown_row names the last Playback row, and playback_row returns Cooldown for exactly
 * that row. The stepping functions change nothing themselves and clamp their results, so callers
 * can store them directly.
 */
#include "app/settings_rows.h"

#include <algorithm>
#include <limits>

namespace tessivo {

PlaybackRow playback_row(EndBehavior behavior, uint32_t row) {
    switch (row) {
        case 0: return PlaybackRow::ScaleMode;
        case 1: return PlaybackRow::EndBehavior;
        case 2:
            switch (behavior) {
                case EndBehavior::FadeToLogo:
                case EndBehavior::FadeToBlack: return PlaybackRow::FadeDuration;
                case EndBehavior::PlayNextVideo: return PlaybackRow::LoopPlaylist;
                case EndBehavior::HoldLastFrame: return PlaybackRow::Cooldown;
            }
            // Reached only for a value outside the listed behaviours.
            return PlaybackRow::None;
        case 3: return behavior == EndBehavior::HoldLastFrame ? PlaybackRow::None : PlaybackRow::Cooldown;
        default: return PlaybackRow::None;
    }
}

uint32_t cooldown_row(EndBehavior behavior) { return behavior == EndBehavior::HoldLastFrame ? 2 : 3; }

uint32_t last_settings_row(SettingsTab tab, size_t video_count, EndBehavior behavior) {
    switch (tab) {
        case SettingsTab::Videos: {
            // Three videos give rows 0 to 4, so the last index is 3 + 1.
            const size_t last = video_count + 1;
            return last > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                               : static_cast<uint32_t>(last);
        }
        case SettingsTab::Logo: return 2;
        case SettingsTab::Playback: return cooldown_row(behavior);
        case SettingsTab::Advanced: return 2;
    }
    return 0;
}

float step_opacity(float opacity, int direction) {
    const float stepped = opacity + OPACITY_STEP * static_cast<float>(direction);
    return std::clamp(stepped, 0.0f, 1.0f);
}

uint64_t step_millis(uint64_t ms, int direction) {
    // Without this check a huge value would be capped below and end at 5000 instead of 500.
    if (ms > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return MIN_SLIDER_MS;
    // Anything far above the range stays above it after one step; capping
    // first keeps the arithmetic away from overflow.
    const int64_t value = static_cast<int64_t>(std::min<uint64_t>(ms, 2 * MAX_SLIDER_MS));
    // Values off the grid keep their offset: 700 steps up to 1200, but down to 200, which the
    // clamp raises to 500.
    const int64_t stepped = value + static_cast<int64_t>(SLIDER_STEP_MS) * direction;
    return static_cast<uint64_t>(
        std::clamp<int64_t>(stepped, static_cast<int64_t>(MIN_SLIDER_MS), static_cast<int64_t>(MAX_SLIDER_MS)));
}

}  // namespace tessivo
