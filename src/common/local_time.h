#pragma once
// Calendar times as people and log readers expect them: ISO 8601 with the
// local offset from UTC.
#include <chrono>
#include <string>

#include "common/clock.h"

namespace tessivo {

// "2026-12-16T21:05:03.120+01:00": milliseconds, and the offset even when it is zero.
std::string iso8601_with_offset(WallTime at, std::chrono::minutes utc_offset);

// The local time zone's offset from UTC at `at`, summer time included.
std::chrono::minutes local_utc_offset(WallTime at);

}  // namespace tessivo
