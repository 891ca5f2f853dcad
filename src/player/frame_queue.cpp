#include "player/frame_queue.h"

namespace tessivo {

bool FrameQueue::push(FramePtr frame) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return aborted_ || frames_.size() < capacity_; });
    if (aborted_) return false;
    frames_.push_back(std::move(frame));
    return true;
}

bool FrameQueue::wait_for_room() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return aborted_ || frames_.size() < capacity_; });
    return !aborted_;
}

void FrameQueue::drop_stale(uint64_t generation) {
    const auto before = frames_.size();
    std::erase_if(frames_, [&](const FramePtr& f) { return f->generation != generation; });
    if (frames_.size() != before) room_.notify_all();
}

DueFrames FrameQueue::take_due(uint64_t generation, double clock) {
    DueFrames due;
    {
        std::lock_guard lock(mutex_);
        drop_stale(generation);
        while (!frames_.empty() && frames_.front()->pts <= clock) {
            if (due.newest) due.late += 1;
            due.newest = std::move(frames_.front());
            frames_.pop_front();
        }
    }
    if (due.newest) room_.notify_all();
    return due;
}

std::optional<double> FrameQueue::next_pts(uint64_t generation) {
    std::lock_guard lock(mutex_);
    drop_stale(generation);
    if (frames_.empty()) return std::nullopt;
    return frames_.front()->pts;
}

bool FrameQueue::empty_of(uint64_t generation) {
    std::lock_guard lock(mutex_);
    drop_stale(generation);
    return frames_.empty();
}

bool FrameQueue::full() const {
    std::lock_guard lock(mutex_);
    return frames_.size() >= capacity_;
}

void FrameQueue::clear() {
    {
        std::lock_guard lock(mutex_);
        frames_.clear();
    }
    room_.notify_all();
}

void FrameQueue::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    room_.notify_all();
}

void FrameQueue::restart() {
    std::lock_guard lock(mutex_);
    frames_.clear();
    aborted_ = false;
}

}  // namespace tessivo
