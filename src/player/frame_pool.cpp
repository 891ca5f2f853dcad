#include "player/frame_pool.h"

namespace tessivo {

std::shared_ptr<VideoFrame> FramePool::acquire(int width, int height) {
    std::unique_ptr<VideoFrame> frame;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!frame) frame = std::make_unique<VideoFrame>();
    frame->width = width;
    frame->height = height;
    frame->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::weak_ptr<FramePool> home = weak_from_this();
    return std::shared_ptr<VideoFrame>(frame.release(), [home](VideoFrame* done) {
        std::unique_ptr<VideoFrame> owned(done);
        if (auto pool = home.lock()) {
            std::lock_guard lock(pool->mutex_);
            if (pool->spare_.size() < kMaxSpare) pool->spare_.push_back(std::move(owned));
        }
    });
}

}  // namespace tessivo
