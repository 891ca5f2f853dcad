/*
 * Hands out frames whose shared_ptr deleter puts them on the spare list, where a later acquire()
 * finds them with their pixel memory still allocated.
 */
#include "player/frame_pool.h"

namespace tessivo {

std::shared_ptr<VideoFrame> FramePool::acquire(std::size_t bytes) {
    std::unique_ptr<VideoFrame> frame;
    {
        std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (frame) {
        // Resetting the other fields would discard the buffer too, so it is moved out and back.
        std::vector<uint8_t> pixels = std::move(frame->pixels);
        *frame = VideoFrame{};
        frame->pixels = std::move(pixels);
    } else {
        frame = std::make_unique<VideoFrame>();
    }
    frame->pixels.resize(bytes);
    // Weak, so that a frame still in use does not keep the pool alive.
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
