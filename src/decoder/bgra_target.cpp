#include "decoder/bgra_target.h"

#include "decoder/aligned_planes.h"
#include "decoder/frame_rotation.h"

namespace tessivo {

BgraTarget bgra_target(FramePool& pool, std::vector<uint8_t>& unrotated, int width, int height, int rotation) {
    const bool sideways = rotation == 90 || rotation == 270;
    const int shown_width = sideways ? height : width;
    const int shown_height = sideways ? width : height;
    const std::size_t bytes = aligned_plane_bytes(AV_PIX_FMT_BGRA, shown_width, shown_height);
    if (bytes == 0) return {};
    auto out = pool.acquire(bytes);
    uint8_t* shown[4] = {};
    int shown_strides[4] = {};
    if (!lay_out_aligned_planes(out->pixels.data(), AV_PIX_FMT_BGRA, shown_width, shown_height, shown, shown_strides)) {
        return {};
    }
    out->layout = PixelLayout::Bgra;
    out->width = shown_width;
    out->height = shown_height;
    out->planes = {shown[0], nullptr, nullptr};
    out->strides = {shown_strides[0], 0, 0};
    BgraTarget target{std::move(out), shown[0], shown_strides[0], shown[0], shown_strides[0], width, height, rotation};
    if (rotation != 0) {
        uint8_t* staged[4] = {};
        int staged_strides[4] = {};
        unrotated.resize(aligned_plane_bytes(AV_PIX_FMT_BGRA, width, height));
        if (!lay_out_aligned_planes(unrotated.data(), AV_PIX_FMT_BGRA, width, height, staged, staged_strides)) {
            return {};
        }
        target.pixels = staged[0];
        target.stride = staged_strides[0];
    }
    return target;
}

std::shared_ptr<VideoFrame> finish_bgra(const BgraTarget& target) {
    if (target.frame && target.rotation != 0) {
        rotate_bgra(target.pixels, target.width, target.height, target.stride, target.rotation, target.upright,
                    target.upright_stride);
    }
    return target.frame;
}

}  // namespace tessivo
