#pragma once
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <optional>

#include "input/key.h"

namespace tessivo {

// A key-down event as the kiosk sees it. `pressed_at` is when the key was
// really pressed; SDL only knows when it read the event.
KeyPress to_key_press(const SDL_KeyboardEvent& event, Instant pressed_at);

// When a key stamped `x_time_ms` by the X server was pressed, as a steady-clock
// instant. The X server stamps events from the same monotonic clock in
// milliseconds (mod 2^32); a stamp that does not fit (another clock, a remote
// server) gives `now`.
Instant press_instant_from_x_time(uint32_t x_time_ms, Instant now);

}  // namespace tessivo
