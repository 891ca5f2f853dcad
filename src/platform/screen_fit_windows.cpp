// Windows: WM_DISPLAYCHANGE tells that a display changed; the window is
// placed over the monitor it is on, as the system now gives it.
#include "platform/screen_fit.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <windows.h>

#include "common/logging.h"

namespace tessivo {

void follow_screen_changes(SDL_Window*) {}  // every top-level window gets WM_DISPLAYCHANGE

bool fit_window_on_screen_change(SDL_Window* window, const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_WINDOWS ||
        event.syswm.msg->msg.win.msg != WM_DISPLAYCHANGE)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return false;
    const HWND hwnd = info.info.win.window;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
    const RECT& r = monitor.rcMonitor;
    logs::ui().info("Screen changed: window placed over {}x{} at ({}, {})", r.right - r.left, r.bottom - r.top, r.left,
                    r.top);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

}  // namespace tessivo
