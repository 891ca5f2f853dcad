#pragma once
// Visitors never see a mouse pointer: in fullscreen it shows only on screens
// that take clicks (admin mode) and while someone moves the mouse.
#include <optional>

#include "common/clock.h"

namespace tessivo {

inline constexpr auto POINTER_AFTER_MOTION = std::chrono::seconds(3);

bool pointer_shown(bool fullscreen, bool screen_takes_clicks, std::optional<Instant> last_motion, Instant now);

}  // namespace tessivo
