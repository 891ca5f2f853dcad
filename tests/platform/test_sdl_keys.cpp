/*
 * Covers how SDL key events become KeyPress values: the moment of a press is recovered from a
 * 32-bit X timestamp, and the key, modifiers, repeat flag and log name are taken from the event.
 * Events are filled in by hand and times built from milliseconds, so no window or X server is
 * needed.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>

#include "platform/sdl_keys.h"

namespace tessivo {
namespace {

using std::chrono::milliseconds;

Instant at_ms(int64_t ms) { return Instant{} + milliseconds(ms); }

TEST(KeyPressTime, XServerStampsGiveTheRealPressTime) {
    // X stamps are the monotonic clock in ms, modulo 2^32.
    const Instant now = at_ms(10'000'000'000LL);  // past one 2^32 ms wrap
    // The cast keeps the low 32 bits, 1,410,065,408, as an X stamp would.
    const auto now32 = static_cast<uint32_t>(10'000'000'000LL);
    EXPECT_EQ(press_instant_from_x_time(now32 - 250, now), now - milliseconds(250));
    EXPECT_EQ(press_instant_from_x_time(now32, now), now);
    // Across the 32-bit wrap of the X clock.
    const Instant just_after_wrap = at_ms((int64_t{1} << 32) + 5);
    // The stamp lies 5 ms before the wrap and the clock 5 ms after it: 5 - 4,294,967,291 is 10
    // modulo 2^32.
    EXPECT_EQ(press_instant_from_x_time(0xFFFFFFFFu - 4, just_after_wrap), just_after_wrap - milliseconds(10));
    // A stamp from another clock (or from the future) is not trusted.
    EXPECT_EQ(press_instant_from_x_time(now32 + 5, now), now);
    // An age of an hour is too great to be believed, so the current time stands in, while the 250
    // ms above is accepted.
    EXPECT_EQ(press_instant_from_x_time(now32 - 3'600'000, now), now);
}

TEST(KeyPressConversion, DigitsKeypadAndModifiers) {
    SDL_KeyboardEvent e{};
    e.keysym.sym = SDLK_KP_7;
    KeyPress k = to_key_press(e, at_ms(1));
    EXPECT_EQ(k.key, Key::Num7);
    EXPECT_EQ(k.name, "Num7");
    e.keysym.sym = SDLK_KP_0;
    EXPECT_EQ(to_key_press(e, at_ms(1)).key, Key::Num0);
    e.keysym.sym = SDLK_KP_ENTER;
    EXPECT_EQ(to_key_press(e, at_ms(1)).key, Key::Enter);
    e.keysym.sym = SDLK_a;
    // A left Ctrl and a right Shift are enough for both flags. The event is reused, so mod and
    // repeat stay set for the checks further down.
    e.keysym.mod = KMOD_LCTRL | KMOD_RSHIFT;
    e.repeat = 1;
    k = to_key_press(e, at_ms(2));
    EXPECT_EQ(k.key, Key::A);
    EXPECT_TRUE(k.ctrl);
    EXPECT_TRUE(k.shift);
    EXPECT_TRUE(k.repeat);
    e.keysym.sym = SDLK_DOWN;
    EXPECT_EQ(to_key_press(e, at_ms(1)).name, "ArrowDown");
    e.keysym.sym = SDLK_F5;
    EXPECT_EQ(to_key_press(e, at_ms(1)).name, "F5");
}

// The names "Key pressed: " logs: logical keys by the toolkit's names, whatever
// character the layout prints; modifiers and keys without a name log nothing.
TEST(KeyPressConversion, LoggedNamesAreLogicalKeyNames) {
    const struct {
        SDL_Keycode sym;
        const char* name;
    } cases[] = {
        {SDLK_7, "Num7"},
        {SDLK_KP_0, "Num0"},
        {SDLK_RETURN, "Enter"},
        {SDLK_KP_ENTER, "Enter"},
        {SDLK_q, "Q"},
        {SDLK_F5, "F5"},
        {SDLK_F13, "F13"},
        {SDLK_UP, "ArrowUp"},
        {SDLK_PAGEDOWN, "PageDown"},
        {SDLK_COMMA, "Comma"},
        {SDLK_PERIOD, "Period"},
        {SDLK_SLASH, "Slash"},
        {SDLK_BACKSLASH, "Backslash"},
        {SDLK_SEMICOLON, "Semicolon"},
        {SDLK_QUOTE, "Quote"},
        {SDLK_BACKQUOTE, "Backtick"},
        {SDLK_LEFTBRACKET, "OpenBracket"},
        {SDLK_RIGHTBRACKET, "CloseBracket"},
        {SDLK_MINUS, "Minus"},
        {SDLK_KP_MINUS, "Minus"},
        {SDLK_KP_PLUS, "Plus"},
        {SDLK_EQUALS, "Equals"},
        {SDLK_KP_DIVIDE, "Slash"},
        {SDLK_KP_PERIOD, "Period"},
        {SDLK_LCTRL, ""},
        {SDLK_RCTRL, ""},
        {SDLK_LSHIFT, ""},
        {SDLK_RSHIFT, ""},
        {SDLK_LALT, ""},
        {SDLK_RALT, ""},
        {SDLK_LGUI, ""},
        {SDLK_RGUI, ""},
        {SDLK_CAPSLOCK, ""},
        {SDLK_NUMLOCKCLEAR, ""},
        {SDLK_MODE, ""},
        {SDLK_AUDIOPLAY, ""},
        {SDLK_KP_MULTIPLY, ""},
    };
    for (const auto& [sym, name] : cases) {
        SDL_KeyboardEvent e{};
        e.keysym.sym = sym;
        // The SDL name in the failure text tells apart rows that expect the same name, such as the
        // two Enter keys or the unnamed modifiers.
        EXPECT_EQ(to_key_press(e, at_ms(1)).name, name) << SDL_GetKeyName(sym);
    }
}

}  // namespace
}  // namespace tessivo
