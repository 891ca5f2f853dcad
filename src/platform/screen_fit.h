#pragma once
// A fullscreen window covers exactly the screen it is on, at that screen's
// size, also when no window manager runs to size it (a kiosk session starts
// none), and again when the screen's size changes (another resolution, a
// monitor swapped). Kept apart from the rest of the platform code for the
// window system's headers.
#include <SDL2/SDL_events.h>

struct SDL_Window;

namespace tessivo {

// Once the window exists: the window system is asked to tell of screen changes.
void follow_screen_changes(SDL_Window* window);

// When `event` tells that the screen changed, places the window over the
// screen it is on, at its new size; true then.
bool fit_window_on_screen_change(SDL_Window* window, const SDL_Event& event);

}  // namespace tessivo
