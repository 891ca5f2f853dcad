#pragma once
// The system asking the kiosk to stop: a service manager stopping it, a
// log-out, a shutdown, Ctrl+C at a terminal, an installer closing its window.
// Each ends the kiosk as Ctrl+Q does: the frame loop finishes its frame, an
// open dialog closes as cancelled, and everything written at a quit (the
// service manager's STOPPING, the play log's closing line, the last metrics)
// is written. Per system: stop signals on Linux; console control events and
// the window's close and end-of-session messages on Windows.
#include <functional>
#include <string_view>

struct SDL_Window;

namespace tessivo {

// Starts listening, once per process, before any window exists. `on_stop`
// runs once, at the first request, on whichever thread took it (never inside
// a signal handler): it must only wake the frame loop and close dialogs.
void listen_for_stop_requests(std::function<void()> on_stop);

// Any thread: whether a stop has been asked for.
bool stop_requested();

// The requests that come to the window itself, once it exists (nothing to do
// on Linux, where they come as SDL's close event).
void listen_for_window_stop_requests(SDL_Window* window);

// What a quit writes, for a system that ends the process as soon as it has
// told that the session ends (Windows' WM_ENDSESSION): then run at once, on
// the UI thread, between frames. Never called on Linux, where the frame loop
// quits in its own time.
void finish_at_session_end(std::function<void()> finish);

// The kiosk has written all it writes at a quit: a system that ends the
// process once a request returns may now do so.
void stop_finished();

}  // namespace tessivo
