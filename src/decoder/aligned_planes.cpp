#include "decoder/aligned_planes.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace tessivo {
namespace {

constexpr int kAlign = 64;
constexpr std::size_t kTailPadding = 64;

}  // namespace

std::size_t aligned_plane_bytes(AVPixelFormat format, int width, int height) {
    const int bytes = av_image_get_buffer_size(format, width, height, kAlign);
    return bytes > 0 ? static_cast<std::size_t>(bytes) + kAlign + kTailPadding : 0;
}

bool lay_out_aligned_planes(uint8_t* buffer, AVPixelFormat format, int width, int height, uint8_t* planes[4],
                            int strides[4]) {
    buffer += (kAlign - reinterpret_cast<uintptr_t>(buffer) % kAlign) % kAlign;
    return av_image_fill_arrays(planes, strides, buffer, format, width, height, kAlign) >= 0;
}

}  // namespace tessivo
