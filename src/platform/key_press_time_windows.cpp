// On Windows the raw stamp of a key press is its window message's time
// (GetMessageTime, ms since boot). SDL's message hook runs right after each
// message is taken from the queue, when GetMessageTime still belongs to it;
// the SDL event for that message is read later, so the stamps wait in order.
#include "platform/key_press_time.h"

#include <SDL2/SDL_system.h>
#include <SDL2/SDL_syswm.h>
#include <windows.h>

#include <chrono>
#include <deque>

#include "common/clock.h"

namespace tessivo {
namespace {

struct Stamp {
    WPARAM wparam;
    LPARAM lparam;
    LONG time;
};

// UI thread only: the hook runs inside SDL's event pump on that thread.
std::deque<Stamp>& stamps() {
    static std::deque<Stamp> queue;
    return queue;
}

constexpr size_t MAX_WAITING = 256;  // stamps for messages SDL never reports

bool is_key_press(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

void SDLCALL record_message_time(void*, void*, unsigned int message, Uint64 wparam, Sint64 lparam) {
    if (!is_key_press(message)) return;
    auto& queue = stamps();
    if (queue.size() >= MAX_WAITING) queue.pop_front();
    queue.push_back({static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam), GetMessageTime()});
}

}  // namespace

void enable_window_system_events() {
    SDL_SetWindowsMessageHook(&record_message_time, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<uint32_t> key_press_time(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg) return std::nullopt;
    const SDL_SysWMmsg* msg = event.syswm.msg;
    if (msg->subsystem != SDL_SYSWM_WINDOWS || !is_key_press(msg->msg.win.msg)) return std::nullopt;
    auto& queue = stamps();
    while (!queue.empty()) {
        const Stamp stamp = queue.front();
        queue.pop_front();
        if (stamp.wparam != msg->msg.win.wParam || stamp.lparam != msg->msg.win.lParam) continue;
        // Callers compare with the steady clock's milliseconds: carry the
        // message's age over to that clock.
        const auto age_ms = static_cast<uint32_t>(GetTickCount()) - static_cast<uint32_t>(stamp.time);
        const auto now_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(steady_now().time_since_epoch()).count();
        return static_cast<uint32_t>(now_ms) - age_ms;
    }
    return std::nullopt;
}

}  // namespace tessivo
