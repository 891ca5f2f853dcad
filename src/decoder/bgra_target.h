#pragma once
// Where a converted BGRA picture is written: straight into the frame handed
// to the screen, or, for a turned picture, into a staging buffer that is
// turned into the frame afterwards. Both are laid out as FFmpeg's vector code
// asks (aligned_planes.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "player/frame_pool.h"
#include "player/video_frame.h"

namespace tessivo {

struct BgraTarget {
    std::shared_ptr<VideoFrame> frame;  // upright, as the screen takes it; null when there is no such picture
    uint8_t* pixels = nullptr;          // where the `width` x `height` picture is written
    int stride = 0;
    uint8_t* upright = nullptr;  // the frame's own pixels
    int upright_stride = 0;
    int width = 0, height = 0, rotation = 0;
};

// A target for a `width` x `height` picture to be turned clockwise by
// `rotation`; `unrotated` is the staging buffer, kept between pictures.
BgraTarget bgra_target(FramePool& pool, std::vector<uint8_t>& unrotated, int width, int height, int rotation);

// The frame, with the staged picture turned into it where there was one.
std::shared_ptr<VideoFrame> finish_bgra(const BgraTarget& target);

}  // namespace tessivo
