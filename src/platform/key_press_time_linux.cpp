#include "platform/key_press_time.h"

#include <SDL2/SDL_syswm.h>

namespace tessivo {

void enable_window_system_events() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

std::optional<uint32_t> key_press_time(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg) return std::nullopt;
    const SDL_SysWMmsg* msg = event.syswm.msg;
    if (msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = msg->msg.x11.event;
    if (x.type != KeyPress) return std::nullopt;
    return static_cast<uint32_t>(x.xkey.time);
#else
    (void)event;
    return std::nullopt;
#endif
}

}  // namespace tessivo
