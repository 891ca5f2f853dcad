#pragma once
// Playback clocks as plain records read at an instant the caller gives
// (time is a parameter), and the audio clock shared with the device callback.
// next_presentation() decides from them what the screen shows.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "common/clock.h"

namespace tessivo {

// A media position `pts` observed at instant `stamped`, running in real time.
struct MediaClock {
    double pts = 0.0;
    Instant stamped{};
    uint64_t generation = 0;
    bool set = false;
};

inline double seconds_between(Instant from, Instant to) { return std::chrono::duration<double>(to - from).count(); }

inline void set_clock_at(MediaClock& clock, double pts, uint64_t generation, Instant at) {
    clock = MediaClock{pts, at, generation, true};
}

// The position at `now`; none when the clock was never set or belongs to an
// older generation.
inline std::optional<double> clock_at(const MediaClock& clock, uint64_t generation, Instant now) {
    if (!clock.set || clock.generation != generation) return std::nullopt;
    return clock.pts + seconds_between(clock.stamped, now);
}

// A clock not stamped for `max_age` (device gone, sound ended) is not trusted.
inline bool clock_fresh(const MediaClock& clock, Instant now, double max_age_seconds) {
    return clock.set && seconds_between(clock.stamped, now) <= max_age_seconds;
}

// When a frame with `pts` should appear, given the master clock reads `clock` at `now`.
// Rounded up: at the instant returned the frame is due, never a tick before.
inline Instant due_at(double pts, double clock, Instant now) {
    const double wait = pts - clock;
    if (wait <= 0.0) return now;
    return now + std::chrono::ceil<SteadyClock::duration>(std::chrono::duration<double>(wait));
}

// The audio clock: stamped by the device callback, read by the UI thread.
// The callback only try-locks, so it never waits for the reader.
class SharedClock {
public:
    void try_set(double pts, uint64_t generation, Instant at) {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock()) set_clock_at(clock_, pts, generation, at);
    }
    MediaClock get() const {
        std::lock_guard lock(mutex_);
        return clock_;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        clock_ = {};
    }

private:
    mutable std::mutex mutex_;  // guards clock_
    MediaClock clock_;
};

}  // namespace tessivo
