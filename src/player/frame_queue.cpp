/*
 * Holds the decoder back on a condition variable while the waiting pictures, plus the one handed
 * out, fill the capacity. take_due() removes what is due and wraps the newest picture in a second
 * shared_ptr whose deleter gives the place back. That deleter shares ownership of the state, so it
 * still works once the queue itself is gone.
 */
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
    std::erase_if(s.frames, [&](const FramePtr& f) { return f->generation != generation; });
    if (s.frames.size() != before) s.room.notify_all();
}

DueFrames FrameQueue::take_due(uint64_t generation, double clock) {
    State& s = *state_;
    DueFrames due;
    uint64_t id = 0;
    {
        std::lock_guard lock(s.mutex);
        // A consumer that keeps pictures is done with the last one when it asks again.
        s.handed_out = 0;
        drop_stale(generation);
        while (!s.frames.empty() && s.frames.front()->pts <= clock) {
            // With pts 1.00, 1.04 and 1.08 waiting and the clock at 1.05, the second replaces the
            // first, late becomes 1 and the third stays queued.
            if (due.newest) due.late += 1;
            due.newest = std::move(s.frames.front());
            s.frames.pop_front();
        }
        if (due.newest) {
            id = s.next_handout++;
            s.handed_out = id;
        }
    }
    // Needed even when nothing was due: resetting handed_out above may already have opened a
    // place.
    s.room.notify_all();
    if (!due.newest) return due;
    const VideoFrame* picture = due.newest.get();
    // The deleter owns the original pointer, so the pixels live as long as the wrapper; it is
    // mutable so that it can reset that pointer itself.
    due.newest = FramePtr(picture, [state = state_, held = std::move(due.newest), id](const VideoFrame*) mutable {
        held.reset();  // the buffer goes back to its pool first
        {
            std::lock_guard lock(state->mutex);
            // Ids are not reused, so a picture released late, after a newer one was handed out or
            // after clear(), does not match and leaves the current place alone.
            if (state->handed_out == id) state->handed_out = 0;
        }
        state->room.notify_all();
    });
    return due;
}

std::optional<double> FrameQueue::next_pts(uint64_t generation) const {
    std::lock_guard lock(state_->mutex);
    const auto& frames = state_->frames;
    const auto it =
        std::find_if(frames.begin(), frames.end(), [&](const FramePtr& f) { return f->generation == generation; });
    if (it == frames.end()) return std::nullopt;
    return (*it)->pts;
}

bool FrameQueue::empty_of(uint64_t generation) const { return !next_pts(generation); }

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
