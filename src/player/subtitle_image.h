#pragma once
// Bitmap subtitles (DVD, DVB, Blu-ray) as pictures to lay over the video.
#include <cstdint>
#include <vector>

namespace tessivo {

// One piece of a subtitle picture: straight (not premultiplied) RGBA, rows
// width * 4 bytes long, at (x, y) on its canvas.
struct SubtitleBitmap {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Everything one subtitle event shows, placed on the canvas it was made for:
// the video's picture, which the screen stretches it with.
struct SubtitleImage {
    int canvas_width = 0;
    int canvas_height = 0;
    std::vector<SubtitleBitmap> bitmaps;
};

}  // namespace tessivo
