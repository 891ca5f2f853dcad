#pragma once
// The shape a picture is shown at: its stored pixels corrected by their
// sample aspect ratio (the pixels of a DVD or broadcast transfer are not
// square), then turned upright.
#include "player/video_player.h"

namespace tessivo {

// Width : height of one stored pixel; 0:x or x:0 means unknown (square).
struct SampleAspect {
    int num = 0;
    int den = 0;
};

// Pixel shapes further from square than this are taken as damage, not
// intent (real ones lie between 1:2 and 2:1), and ignored.
inline constexpr double kMaxSampleAspect = 4.0;

// `width` x `height` stored pixels corrected by `aspect` as other players do:
// pixels wider than tall widen the picture, narrower ones make it taller, so
// no stored pixel is lost (720x576 at 64:45 is 1024x576); then swapped for
// a quarter turn (`rotation` 90 or 270).
PictureSize display_size(int width, int height, SampleAspect aspect, int rotation);

}  // namespace tessivo
