#pragma once
// The few decoded pictures between the video decoder and the UI thread. The
// decoder blocks while it is full; the UI thread takes whatever is due and
// drops frames of an older generation (left over from before a rewind).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "player/video_player.h"

namespace tessivo {

using FramePtr = std::shared_ptr<const VideoFrame>;

struct DueFrames {
    FramePtr newest;      // null when nothing is due
    std::size_t late = 0;  // due frames skipped in favour of a newer one
};

class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacity) : capacity_(capacity) {}

    // Decoder side: waits for room; false when aborted.
    bool push(FramePtr frame);
    // Decoder side: waits until a push would not block, so the decoder takes
    // a picture buffer only when it can hand it on; false when aborted.
    bool wait_for_room();
    // UI side: every frame of `generation` with pts <= `clock`, newest kept.
    DueFrames take_due(uint64_t generation, double clock);
    // Pts of the next frame of `generation` waiting to be shown.
    std::optional<double> next_pts(uint64_t generation);
    bool empty_of(uint64_t generation);
    bool full() const;

    void clear();
    void abort();
    void restart();

private:
    void drop_stale(uint64_t generation);  // needs mutex_

    const std::size_t capacity_;
    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable room_;
    std::deque<FramePtr> frames_;
    bool aborted_ = false;
};

}  // namespace tessivo
