// X11: the root window's ConfigureNotify tells that the screen changed size;
// RandR's monitors (live, unlike SDL's display list, which keeps the sizes it
// read at start) give the one the window is on.
#include "platform/screen_fit.h"

#include <optional>

#include "common/logging.h"
// Last: Xlib's macros (Status, None, Bool) would break the headers above.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace tessivo {
namespace {

struct X11Window {
    Display* display;
    Window window;
};

std::optional<X11Window> x11_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const Area&) const = default;
};

// The monitor holding (x, y), else the primary one, else the first; the whole
// screen when RandR gives no monitors.
Area monitor_at(Display* display, int x, int y, Area whole) {
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) return whole;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, XDefaultRootWindow(display), True, &count);
    if (!monitors) return whole;
    std::optional<Area> holding, primary, first;
    for (int i = 0; i < count; ++i) {
        const Area area{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
        if (!holding && area.holds(x, y)) holding = area;
        if (!primary && monitors[i].primary) primary = area;
        if (!first) first = area;
    }
    XRRFreeMonitors(monitors);
    return holding.value_or(primary.value_or(first.value_or(whole)));
}

}  // namespace

void follow_screen_changes(SDL_Window* window) {
    const auto x11 = x11_window_of(window);
    if (!x11) return;
    // Added to what SDL itself asked of the root window, which a plain
    // XSelectInput would replace.
    const Window root = XDefaultRootWindow(x11->display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x11->display, root, &attributes)) return;
    XSelectInput(x11->display, root, attributes.your_event_mask | StructureNotifyMask);
    XFlush(x11->display);
}

bool fit_window_on_screen_change(SDL_Window* window, const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != ConfigureNotify) return false;
    const auto x11 = x11_window_of(window);
    if (!x11 || x.xconfigure.window != XDefaultRootWindow(x11->display)) return false;
    // Where the window was last asked to be: SDL's own idea of its place lags
    // behind, and one change of the screen comes as several notifications.
    static std::optional<Area> placed;  // UI thread only
    if (!placed) {
        placed.emplace();
        SDL_GetWindowPosition(window, &placed->x, &placed->y);
        SDL_GetWindowSize(window, &placed->width, &placed->height);
    }
    const Area screen = monitor_at(x11->display, placed->x, placed->y, {0, 0, x.xconfigure.width, x.xconfigure.height});
    if (screen == *placed) return false;
    placed = screen;
    logs::ui().info("Screen changed: window placed over {}x{} at ({}, {})", screen.width, screen.height, screen.x,
                    screen.y);
    XMoveResizeWindow(x11->display, x11->window, screen.x, screen.y, static_cast<unsigned>(screen.width),
                      static_cast<unsigned>(screen.height));
    XFlush(x11->display);
    return true;
}

}  // namespace tessivo
