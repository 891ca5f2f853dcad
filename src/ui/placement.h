#pragma once
// Where pictures go on screen: pure geometry, no drawing.
#include <optional>
#include <utility>
#include <vector>

#include "app/idle_screen_state.h"
#include "config/config.h"

namespace tessivo {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The logo of lw x lh pixels in `panel` by display mode (tiled: the first tile).
Rect logo_rect(LogoDisplayMode mode, float lw, float lh, const Rect& panel);
// Where `part` of an image goes when the whole image goes to `whole`.
Rect part_rect(const Rect& whole, const ImagePart& part);
// Every tile's rectangle, row by row; tiles crossing the panel's edge are
// included whole (the caller clips). Empty when the panel has no area.
std::vector<Rect> logo_tiles(float lw, float lh, const Rect& panel);
// A video frame of vw x vh in `panel` by scale mode: centred horizontally,
// top at (ah - h) / 2 when positive, else at the panel's top.
Rect video_rect(ScaleMode mode, float vw, float vh, const Rect& panel);
// Whether `picture`, placed in whole pixels, leaves no pixel of `panel` uncovered.
bool covers_whole(const Rect& picture, const Rect& panel);
// Whole pixels (width, height) a video of vw x vh covers in `panel` by scale
// mode, so it can be converted to that size; none in native mode, whose
// pixels stay 1:1 whatever the panel, or when the panel has no area.
std::optional<std::pair<int, int>> covered_pixels(ScaleMode mode, int vw, int vh, const Rect& panel);

}  // namespace tessivo
