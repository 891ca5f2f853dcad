#pragma once
// A play log record as one line of JSON, newline included, for example
//   {"time":"2026-12-16T21:05:03.120+01:00","event":"scan","tag":"0004567890","video":"intro.mp4","outcome":"played","latency_ms":48}
//   {"time":"2026-12-16T21:05:15.502+01:00","event":"end","tag":"0004567890","video":"intro.mp4","end_reason":"ended","seconds_played":12.34}
// A missing video or tag is null; names that are not valid UTF-8 have U+FFFD
// in place of the bad bytes, so every line parses.
#include <chrono>
#include <string>

#include "app/play_log.h"

namespace tessivo {

std::string play_log_line(const PlayLogRecord& record, std::chrono::minutes utc_offset);

}  // namespace tessivo
