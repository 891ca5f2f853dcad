#pragma once
// The arithmetic that turns YUV samples into RGB: the screen's shader applies
// it to YUV pictures. Samples are taken as fractions of their largest code
// (a code over 2^bits - 1), as a GL texture of them reads.
#include <array>

#include "player/video_frame.h"

namespace tessivo {

// rgb = matrix * (sample - offset), each of R, G and B from 0 to 1 for colours
// inside the format's range. `matrix` is row-major.
struct YuvToRgb {
    std::array<float, 9> matrix{};
    std::array<float, 3> offset{};
};

YuvToRgb yuv_to_rgb(const YuvFormat& format);

// RGB (each 0 to 1, clamped) of one sample triple under `conversion`.
std::array<float, 3> rgb_of(const YuvToRgb& conversion, const std::array<float, 3>& sample);

}  // namespace tessivo
