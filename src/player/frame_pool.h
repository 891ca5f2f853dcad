#pragma once
// Recycles the pixels of converted pictures: a full-HD BGRA frame is 8 MB,
// and allocating one per decoded frame costs page faults on every frame. A
// frame released after its pool is gone is simply freed.
#include <memory>
#include <mutex>
#include <vector>

#include "player/video_player.h"

namespace tessivo {

class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    // A frame with `bytes` of pixels (contents undefined), every other field
    // as a new frame has it.
    std::shared_ptr<VideoFrame> acquire(std::size_t bytes);

private:
    static constexpr std::size_t kMaxSpare = 2;  // enough for the steady flow; more is idle memory
    std::mutex mutex_;                           // guards spare_
    std::vector<std::unique_ptr<VideoFrame>> spare_;
};

}  // namespace tessivo
