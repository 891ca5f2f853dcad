#pragma once
#include <chrono>
#include <functional>

namespace tessivo {

using SteadyClock = std::chrono::steady_clock;
using Instant = SteadyClock::time_point;
using Millis = std::chrono::milliseconds;

// Time is a parameter: anything that measures intervals takes a clock so
// tests can drive it.
using NowFn = std::function<Instant()>;
inline Instant steady_now() { return SteadyClock::now(); }

// The calendar time, for what people read (the play log), never for intervals.
using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;
using WallNowFn = std::function<WallTime()>;
inline WallTime wall_now() { return WallClock::now(); }

// Elapsed time from `from` to `to`; a clock that went backwards counts as zero.
inline SteadyClock::duration saturating_elapsed(Instant from, Instant to) {
    return to > from ? to - from : SteadyClock::duration::zero();
}

}  // namespace tessivo
