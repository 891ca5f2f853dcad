#pragma once
#include <optional>

#include "app/shown_picture.h"
#include "common/clock.h"

namespace tessivo {

// What one frame tells the window shell.
struct FrameOutcome {
    bool quit = false;
    bool picture_changed = false;    // e.g. a new video frame was uploaded
    std::optional<Instant> wake_at;  // something is due before the next tick
    bool hold_picture = false;       // not ready to be seen (glyphs still baking): keep the last picture
    bool takes_clicks = false;       // the screen has buttons: keep the pointer
    // Nothing on screen changes by itself before `wake_at`: only an event, a
    // wake or the frame's slow polls can change it (the idle logo).
    bool still = false;
    // An opaque picture covers every pixel of the window: clearing it first
    // would only be overwritten (a software renderer clears 8 MB a frame).
    bool covers_window = false;
    ShownPicture shown;  // what the frame shows, should it go to the screen
};

}  // namespace tessivo
