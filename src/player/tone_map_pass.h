#pragma once
// Tone-maps a picture of 10-bit YUV samples (16-bit little-endian words)
// into BGRA by ToneMapTables, pixel by pixel. Chroma has one sample per
// pixel of the result; luma one, or a 2 x 2 block that is averaged (a 4K
// 4:2:0 picture shown at half its size is read as decoded this way, so
// that its chroma needs no scaling at all).
#include <cstdint>

#include "player/tone_map.h"

namespace tessivo {

struct HdrPlanes {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int y_stride = 0, u_stride = 0, v_stride = 0;  // bytes from one row to the next
    bool halve = false;                            // luma has twice the columns and rows of the result
};

// Rows [first_row, end_row) of the `width`-pixel-wide result into `dst`
// (rows `dst_stride` bytes apart, the first of them row 0).
void tone_map_rows(const ToneMapTables& tables, const HdrPlanes& planes, int width, int first_row, int end_row,
                   uint8_t* dst, int dst_stride);

}  // namespace tessivo
