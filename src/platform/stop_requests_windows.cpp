// Console control events (Ctrl+C, the console closed, log-off, shutdown) and
// the window's WM_CLOSE and end of session. The window's messages are taken
// before SDL's own window procedure sees them, so they end the kiosk even
// while a modal dialog runs its own message loop.
#include "platform/stop_requests.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <windows.h>

#include <atomic>
#include <utility>

#include "common/logging.h"

namespace tessivo {
namespace {

std::atomic<bool> g_requested{false};
std::function<void()>* g_on_stop = nullptr;  // set once, before any request can come
HANDLE g_finished = nullptr;                 // manual-reset event, set by stop_finished
WNDPROC g_sdl_window_proc = nullptr;         // UI thread only
std::function<void()> g_finish;              // UI thread only

// The system ends the process when a console handler returns from these.
constexpr DWORD kFinishWithin = 4'500;  // ms; Windows allows about 5 s

void request_stop(const char* why) {
    if (g_requested.exchange(true) || !g_on_stop) return;
    logs::core().info("Received {}: quitting", why);
    (*g_on_stop)();
}

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: request_stop("Ctrl+C"); return TRUE;
        case CTRL_BREAK_EVENT: request_stop("Ctrl+Break"); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            request_stop(event == CTRL_CLOSE_EVENT ? "console close" : "end of session");
            // This handler runs on a thread of its own: wait here for the frame
            // loop's quit, as returning ends the process.
            if (g_finished) WaitForSingleObject(g_finished, kFinishWithin);
            return TRUE;
        default: return FALSE;
    }
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CLOSE:
            request_stop("WM_CLOSE");
            break;  // SDL's procedure then posts its close event
        // The session may end; it ends only at WM_ENDSESSION, and a cancelled
        // end leaves the kiosk running.
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wparam) {
                request_stop("WM_ENDSESSION");
                // The process may end as soon as this returns, with no more frames.
                if (g_finish) std::exchange(g_finish, nullptr)();
            }
            return 0;
        default: break;
    }
    return CallWindowProcW(g_sdl_window_proc, window, message, wparam, lparam);
}

}  // namespace

void listen_for_stop_requests(std::function<void()> on_stop) {
    static std::atomic<bool> listening{false};
    if (listening.exchange(true)) return;
    g_on_stop = new std::function<void()>(std::move(on_stop));  // lives as long as the process
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!SetConsoleCtrlHandler(&on_console_event, TRUE))
        logs::core().error("Failed to listen for console events: error {}", GetLastError());
}

bool stop_requested() { return g_requested.load(); }

void listen_for_window_stop_requests(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) {
        logs::core().error("Failed to listen for the window's close messages: {}", SDL_GetError());
        return;
    }
    g_sdl_window_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(info.info.win.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&window_proc)));
}

void finish_at_session_end(std::function<void()> finish) { g_finish = std::move(finish); }

void stop_finished() {
    if (g_finished) SetEvent(g_finished);
}

}  // namespace tessivo
