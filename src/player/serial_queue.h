#pragma once
// A packet queue between the demux thread and one decoder thread. Every item
// carries the generation it was queued under; flush() empties the queue and
// starts a new generation so consumers can tell stale items apart.
// Pushing never blocks: the demuxer itself waits while every queue has enough.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace tessivo {

template <class T>
class SerialQueue {
public:
    struct Item {
        T payload;
        uint64_t generation = 0;
        std::size_t bytes = 0;
        double duration = 0.0;  // seconds
    };
    struct Stats {
        std::size_t count = 0;
        std::size_t bytes = 0;
        double duration = 0.0;
    };

    // False when the queue was aborted (the item is dropped).
    bool push(T payload, std::size_t bytes = 0, double duration = 0.0) {
        {
            std::lock_guard lock(mutex_);
            if (aborted_) return false;
            stats_.count += 1;
            stats_.bytes += bytes;
            stats_.duration += duration;
            items_.push_back(Item{std::move(payload), generation_, bytes, duration});
        }
        ready_.notify_one();
        return true;
    }

    // Blocks until an item arrives or the queue is aborted (then none).
    std::optional<Item> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return aborted_ || !items_.empty(); });
        return take_front(lock);
    }

    // Never blocks; none when empty or aborted.
    std::optional<Item> try_pop() {
        std::unique_lock lock(mutex_);
        return take_front(lock);
    }

    // Drops every queued item and moves to `generation`.
    void flush(uint64_t generation) {
        std::deque<Item> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(items_);
            stats_ = {};
            generation_ = generation;
        }
        ready_.notify_all();
    }

    // Moves to `generation` for the items pushed from now on, keeping those
    // already queued (the end of one pass, read ahead of the next).
    void advance(uint64_t generation) {
        std::lock_guard lock(mutex_);
        generation_ = generation;
    }

    // Wakes every waiter; push and pop fail from now on.
    void abort() {
        {
            std::lock_guard lock(mutex_);
            aborted_ = true;
        }
        ready_.notify_all();
    }

    Stats stats() const {
        std::lock_guard lock(mutex_);
        return stats_;
    }

private:
    std::optional<Item> take_front(std::unique_lock<std::mutex>&) {
        if (aborted_ || items_.empty()) return std::nullopt;
        Item item = std::move(items_.front());
        items_.pop_front();
        stats_.count -= 1;
        stats_.bytes -= item.bytes;
        stats_.duration -= item.duration;
        if (stats_.count == 0) stats_ = {};  // no rounding drift on the duration
        return item;
    }

    mutable std::mutex mutex_;  // guards everything below
    std::condition_variable ready_;
    std::deque<Item> items_;
    Stats stats_;
    uint64_t generation_ = 0;
    bool aborted_ = false;
};

}  // namespace tessivo
