#pragma once
// The few decoded pictures between the video decoder and the UI thread. The
// decoder blocks while it is full; the UI thread looks at the head, takes or
// drops it, and the queue drops frames of an older generation (left over
// from before a rewind) as it looks; those of a newer one (the next pass,
// decoded ahead) wait behind the current pass's.
// The picture just handed to the UI keeps its place until released or until
// the UI asks again: the kiosk uploads it and lets go, and meanwhile the
// decoder does not fill yet another buffer (8 MB at 1080p). A consumer that
// keeps pictures does not stall the decoder.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "player/next_presentation.h"
#include "player/video_player.h"

namespace tessivo {

using FramePtr = std::shared_ptr<const VideoFrame>;

class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacity);

    // Decoder side: waits for room; false when aborted.
    bool push(FramePtr frame);
    // Decoder side: waits until a push would not block, so the decoder takes
    // a picture buffer only when it can hand it on; false when aborted.
    bool wait_for_room();
    // UI side, asking again: the picture handed out last gives its place up,
    // older generations are dropped, and the head of `generation` is
    // described (the source's flags are left for the caller).
    QueueHead look(uint64_t generation);
    // The same, changing nothing.
    QueueHead peek(uint64_t generation) const;
    // UI side: hands the head of `generation` out (null when none is queued);
    // it keeps its place until released or until the UI looks again.
    FramePtr take_head(uint64_t generation);
    // UI side: lets the head of `generation` go unseen.
    void drop_head(uint64_t generation);
    // Pts of the next frame of `generation` waiting to be shown (older ones
    // are skipped here and dropped when the UI looks).
    std::optional<double> next_pts(uint64_t generation) const;
    // No room left: the decoder is as far ahead as it may be.
    bool full() const;
    // Lets the decoder run further ahead from now on; never shrinks.
    void grow_to(std::size_t capacity);
    std::size_t capacity() const;

    // Both drop every waiting picture, and the one handed out gives its place up.
    void clear();
    void abort();

private:
    // Shared with the handed-out picture, which may outlive the queue.
    struct State {
        std::size_t capacity = 0;
        std::mutex mutex;  // guards everything below
        std::condition_variable room;
        std::deque<FramePtr> frames;
        uint64_t handed_out = 0;  // id of the picture just handed out while it holds its place; 0: none
        uint64_t next_handout = 1;
        bool aborted = false;
        bool has_room() const { return frames.size() + (handed_out ? 1 : 0) < capacity; }
    };
    void drop_stale(uint64_t generation);          // needs the mutex
    QueueHead head_of(uint64_t generation) const;  // needs the mutex

    std::shared_ptr<State> state_;
};

}  // namespace tessivo
