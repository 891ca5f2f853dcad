/*
 * Shows the pointer outside fullscreen or on clickable screens, otherwise for under three seconds
 * after motion.
 */
#include "app/pointer_visibility.h"

namespace tessivo {

bool pointer_shown(bool fullscreen, bool screen_takes_clicks, std::optional<Instant> last_motion, Instant now) {
    if (!fullscreen || screen_takes_clicks) return true;
    return last_motion && saturating_elapsed(*last_motion, now) < POINTER_AFTER_MOTION;
}

}  // namespace tessivo
