#include "player/frame_queue.h"

#include <algorithm>

namespace tessivo {

FrameQueue::FrameQueue(std::size_t capacity) : state_(std::make_shared<State>()) { state_->capacity = capacity; }

bool FrameQueue::push(FramePtr frame) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.room.wait(lock, [&] { return s.aborted || s.has_room(); });
    // The wait also ends on an abort, even with room left; the frame is then not queued.
    if (s.aborted) return false;
    s.frames.push_back(std::move(frame));
    return true;
}

bool FrameQueue::wait_for_room() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.room.wait(lock, [&] { return s.aborted || s.has_room(); });
    return !s.aborted;
}

void FrameQueue::drop_stale(uint64_t generation) {
    State& s = *state_;
    const auto before = s.frames.size();
    std::erase_if(s.frames, [&](const FramePtr& f) { return f->generation < generation; });
    if (s.frames.size() != before) s.room.notify_all();
}

QueueHead FrameQueue::head_of(uint64_t generation) const {
    const State& s = *state_;
    QueueHead head;
    head.full = !s.has_room();
    auto it =
        std::find_if(s.frames.begin(), s.frames.end(), [&](const FramePtr& f) { return f->generation == generation; });
    if (it == s.frames.end()) return head;
    head.pts = (*it)->pts;
    head.duration = (*it)->duration;
    it = std::find_if(std::next(it), s.frames.end(), [&](const FramePtr& f) { return f->generation == generation; });
    if (it != s.frames.end()) head.next_pts = (*it)->pts;
    return head;
}

QueueHead FrameQueue::look(uint64_t generation) {
    State& s = *state_;
    QueueHead head;
    {
        std::lock_guard lock(s.mutex);
        // A consumer that keeps pictures is done with the last one when it asks again.
        s.handed_out = 0;
        drop_stale(generation);
        head = head_of(generation);
    }
    s.room.notify_all();
    return head;
}

QueueHead FrameQueue::peek(uint64_t generation) const {
    std::lock_guard lock(state_->mutex);
    return head_of(generation);
}

FramePtr FrameQueue::take_head(uint64_t generation) {
    State& s = *state_;
    FramePtr taken;
    uint64_t id = 0;
    {
        std::lock_guard lock(s.mutex);
        drop_stale(generation);
        if (s.frames.empty() || s.frames.front()->generation != generation) return nullptr;
        taken = std::move(s.frames.front());
        s.frames.pop_front();
        id = s.next_handout++;
        s.handed_out = id;
    }
    const VideoFrame* picture = taken.get();
    return FramePtr(picture, [state = state_, held = std::move(taken), id](const VideoFrame*) mutable {
        held.reset();  // the buffer goes back to its pool first
        {
            std::lock_guard lock(state->mutex);
            if (state->handed_out == id) state->handed_out = 0;
        }
        state->room.notify_all();
    });
}

void FrameQueue::drop_head(uint64_t generation) {
    FramePtr dropped;  // let go outside the lock: its buffer goes back to its pool
    {
        std::lock_guard lock(state_->mutex);
        drop_stale(generation);
        if (state_->frames.empty() || state_->frames.front()->generation != generation) return;
        dropped = std::move(state_->frames.front());
        state_->frames.pop_front();
    }
    state_->room.notify_all();
}

std::optional<double> FrameQueue::next_pts(uint64_t generation) const {
    std::lock_guard lock(state_->mutex);
    const auto& frames = state_->frames;
    const auto it =
        std::find_if(frames.begin(), frames.end(), [&](const FramePtr& f) { return f->generation == generation; });
    if (it == frames.end()) return std::nullopt;
    return (*it)->pts;
}

bool FrameQueue::full() const {
    std::lock_guard lock(state_->mutex);
    return !state_->has_room();
}

void FrameQueue::grow_to(std::size_t capacity) {
    {
        std::lock_guard lock(state_->mutex);
        state_->capacity = std::max(state_->capacity, capacity);
    }
    // A waiting decoder tests the capacity only when woken.
    state_->room.notify_all();
}

std::size_t FrameQueue::capacity() const {
    std::lock_guard lock(state_->mutex);
    return state_->capacity;
}

void FrameQueue::clear() {
    {
        std::lock_guard lock(state_->mutex);
        state_->frames.clear();
        state_->handed_out = 0;  // a new pass: what the UI kept is its own
    }
    state_->room.notify_all();
}

void FrameQueue::abort() {
    {
        std::lock_guard lock(state_->mutex);
        state_->aborted = true;
    }
    state_->room.notify_all();
}

}  // namespace tessivo
