#pragma once
#include <cstdint>

namespace tessivo {

// What one frame put on screen, as the presentation log names it.
enum class ShownKind : uint8_t {
    Logo,     // the idle screen with its logo
    Black,    // nothing: the idle screen after a fade to black, or no picture yet
    Video,    // a picture of play `play`
    Held,     // the last picture of play `play`, kept while the next video opens
    Attract,  // a picture of play `play` that nobody asked for
    Admin,    // the admin screens
};

struct ShownPicture {
    ShownKind kind = ShownKind::Black;
    uint64_t play = 0;  // Video, Held, Attract: plays counted from 1 since start
    bool operator==(const ShownPicture&) const = default;
};

}  // namespace tessivo
