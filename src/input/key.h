#pragma once
// Logical keys as the kiosk sees them, independent of the window system.
// The platform layer turns its key events into KeyPress values.
#include <cstdint>
#include <string>
#include <vector>

#include "common/clock.h"

namespace tessivo {

enum class Key : uint8_t {
    Other,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Enter,
    Escape,
    Tab,
    Space,
    Backspace,
    Delete,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    A,
    I,
    Q,
};

struct KeyPress {
    Key key = Key::Other;
    bool ctrl = false;
    bool shift = false;
    bool repeat = false;       // auto-repeat presses still count as presses
    Instant at{};              // when the key was really pressed (not when it was read)
    std::string name;          // for "Key pressed: " logging: Num7, Enter, ArrowDown, F5, ...; empty: not logged
    bool reader_only = false;  // from the tag reader's own device: feeds the tag reader alone
};

using KeyPresses = std::vector<KeyPress>;

// Digit 0-9 for Num0..Num9, -1 otherwise.
inline int digit_of(Key k) {
    const auto v = static_cast<int>(k), first = static_cast<int>(Key::Num0);
    return (v >= first && v <= first + 9) ? v - first : -1;
}

}  // namespace tessivo
