#pragma once
// When a key was really pressed, from the window system: the X server's time
// on Linux, the message's time on Windows. Kept apart from the rest of the
// platform code: Xlib's macros (Status, None, Bool, ...) collide with
// ordinary C++ names.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <optional>

namespace tessivo {

// Turns on delivery of raw window-system events so key press times can be read.
void enable_window_system_events();
// The window system's time stamp (ms) of a raw key press, if `event` is one.
std::optional<uint32_t> key_press_time(const SDL_Event& event);

}  // namespace tessivo
