#pragma once
#include <cstddef>
#include <optional>

#include "common/clock.h"

namespace tessivo {

// What the attract loop remembers from one play to the next.
struct AttractMemory {
    size_t next = 0;                   // the video the loop plays next
    std::optional<Instant> failed_at;  // a video would not play: the logo until the retry
    bool failure_logged = false;       // logged once, until one plays again
    bool operator==(const AttractMemory&) const = default;
};

}  // namespace tessivo
