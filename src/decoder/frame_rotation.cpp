#include "decoder/frame_rotation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace tessivo {
namespace {

int normalized_quarter_turn(double degrees) {
    double turn = std::fmod(std::round(degrees), 360.0);
    if (turn < 0) turn += 360.0;
    const int quarter = static_cast<int>(std::lround(turn / 90.0)) % 4;
    return quarter * 90;
}

}  // namespace

int upright_rotation(const AVStream& stream) {
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix) {
        // The matrix gives the counter-clockwise angle; we turn clockwise.
        const double angle = av_display_rotation_get(matrix);
        if (!std::isnan(angle)) return normalized_quarter_turn(-angle);
    }
    if (const auto* tag = av_dict_get(stream.metadata, "rotate", nullptr, 0)) {
        return normalized_quarter_turn(std::atof(tag->value));
    }
    return 0;
}

void rotate_bgra(const uint8_t* src, int width, int height, int src_stride, int degrees, uint8_t* dst, int dst_stride) {
    const auto pixel = [&](int x, int y) { return src + static_cast<std::ptrdiff_t>(y) * src_stride + x * 4; };
    const auto out = [&](int x, int y) { return dst + static_cast<std::ptrdiff_t>(y) * dst_stride + x * 4; };
    switch (degrees) {
        case 90:  // dst is height wide: dst(x, y) = src(y, height - 1 - x)
            for (int y = 0; y < width; ++y)
                for (int x = 0; x < height; ++x) std::memcpy(out(x, y), pixel(y, height - 1 - x), 4);
            break;
        case 180:
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) std::memcpy(out(x, y), pixel(width - 1 - x, height - 1 - y), 4);
            break;
        case 270:  // dst(x, y) = src(width - 1 - y, x)
            for (int y = 0; y < width; ++y)
                for (int x = 0; x < height; ++x) std::memcpy(out(x, y), pixel(width - 1 - y, x), 4);
            break;
        default:
            for (int y = 0; y < height; ++y) std::memcpy(out(0, y), pixel(0, y), static_cast<std::size_t>(width) * 4);
            break;
    }
}

}  // namespace tessivo
