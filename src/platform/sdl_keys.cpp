#include "platform/sdl_keys.h"

#include <string>

namespace tessivo {
namespace {

Key key_of(SDL_Keycode k) {
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    // Readers differ: some send keypad digits.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_KP_0: return Key::Num0;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_SPACE: return Key::Space;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_UP: return Key::ArrowUp;
        case SDLK_DOWN: return Key::ArrowDown;
        case SDLK_LEFT: return Key::ArrowLeft;
        case SDLK_RIGHT: return Key::ArrowRight;
        case SDLK_a: return Key::A;
        case SDLK_i: return Key::I;
        case SDLK_q: return Key::Q;
        default: return Key::Other;
    }
}

// The logical key's name, as operators read it in the log: Num7, Enter,
// ArrowDown, F5, A, Comma. Punctuation goes by its name, not by the character
// the layout prints. Empty for keys without a logical name (Ctrl, Shift, Alt,
// Super, Caps Lock, media keys): those are not logged.
std::string name_of(SDL_Keycode k) {
    if (k >= SDLK_0 && k <= SDLK_9) return "Num" + std::to_string(k - SDLK_0);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return "Num" + std::to_string(k - SDLK_KP_1 + 1);
    // SDL letter keycodes are lowercase whatever Shift is doing, so SDLK_c gives "C" either way.
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k >= SDLK_F1 && k <= SDLK_F12) return "F" + std::to_string(k - SDLK_F1 + 1);
    // F13 to F24 do not follow F12 in SDL's numbering, hence a second range: SDLK_F15 is 2 past
    // SDLK_F13, and 2 + 13 gives "F15".
    if (k >= SDLK_F13 && k <= SDLK_F24) return "F" + std::to_string(k - SDLK_F13 + 13);
    switch (k) {
        case SDLK_KP_0: return "Num0";
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return "Enter";
        case SDLK_ESCAPE: return "Escape";
        case SDLK_TAB: return "Tab";
        case SDLK_SPACE: return "Space";
        case SDLK_BACKSPACE: return "Backspace";
        case SDLK_DELETE: return "Delete";
        case SDLK_INSERT: return "Insert";
        case SDLK_HOME: return "Home";
        case SDLK_END: return "End";
        case SDLK_PAGEUP: return "PageUp";
        case SDLK_PAGEDOWN: return "PageDown";
        case SDLK_UP: return "ArrowUp";
        case SDLK_DOWN: return "ArrowDown";
        case SDLK_LEFT: return "ArrowLeft";
        case SDLK_RIGHT: return "ArrowRight";
        case SDLK_COPY: return "Copy";
        case SDLK_CUT: return "Cut";
        case SDLK_PASTE: return "Paste";
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return "Minus";
        case SDLK_PLUS:
        case SDLK_KP_PLUS: return "Plus";
        case SDLK_EQUALS:
        case SDLK_KP_EQUALS: return "Equals";
        case SDLK_COMMA:
        case SDLK_KP_COMMA: return "Comma";
        case SDLK_PERIOD:
        case SDLK_KP_PERIOD: return "Period";
        case SDLK_SLASH:
        case SDLK_KP_DIVIDE: return "Slash";
        case SDLK_BACKSLASH: return "Backslash";
        case SDLK_SEMICOLON: return "Semicolon";
        case SDLK_COLON: return "Colon";
        case SDLK_QUOTE: return "Quote";
        case SDLK_BACKQUOTE: return "Backtick";
        case SDLK_LEFTBRACKET: return "OpenBracket";
        case SDLK_RIGHTBRACKET: return "CloseBracket";
        case SDLK_QUESTION: return "Questionmark";
        case SDLK_EXCLAIM: return "Exclamationmark";
        case SDLK_KP_VERTICALBAR: return "Pipe";
        default: return {};
    }
}

}  // namespace

KeyPress to_key_press(const SDL_KeyboardEvent& event, Instant pressed_at) {
    const SDL_Keycode k = event.keysym.sym;
    const auto mod = event.keysym.mod;
    // KMOD_CTRL and KMOD_SHIFT each cover the left and right keys, so either side sets the flag.
    return KeyPress{
        .key = key_of(k),
        .ctrl = (mod & KMOD_CTRL) != 0,
        .shift = (mod & KMOD_SHIFT) != 0,
        .repeat = event.repeat != 0,
        .at = pressed_at,
        .name = name_of(k),
    };
}

Instant press_instant_from_x_time(uint32_t x_time_ms, Instant now) {
    const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Unsigned subtraction stays right across the wrap: with now_ms at 2^32 + 100 and a stamp of
    // 2^32 - 100, the cast leaves 100 and the age comes out as 200 ms.
    const uint32_t age_ms = static_cast<uint32_t>(now_ms) - x_time_ms;  // wraps like the X clock
    constexpr uint32_t MAX_PLAUSIBLE_AGE_MS = 60'000;
    // A stamp even 5 ms ahead of now wraps to an age near 2^32, so this one test rejects future
    // stamps as well as stale ones.
    if (age_ms > MAX_PLAUSIBLE_AGE_MS) return now;
    return now - std::chrono::milliseconds(age_ms);
}

}  // namespace tessivo
