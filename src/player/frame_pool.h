#pragma once
// Recycles picture buffers: a full-HD RGBA frame is 8 MB, and allocating one
// per decoded frame costs page faults on every frame. A frame released after
// its pool is gone is simply freed.
#include <memory>
#include <mutex>
#include <vector>

#include "player/video_player.h"

namespace tessivo {

class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    // A frame with room for width x height RGBA pixels (contents undefined).
    std::shared_ptr<VideoFrame> acquire(int width, int height);

private:
    static constexpr std::size_t kMaxSpare = 2;  // enough for the steady flow; more is idle memory
    std::mutex mutex_;                           // guards spare_
    std::vector<std::unique_ptr<VideoFrame>> spare_;
};

}  // namespace tessivo
