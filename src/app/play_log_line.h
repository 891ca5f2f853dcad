#pragma once
// A play log record as one line of JSON, newline included, for example
//   {"time":"2026-12-16T21:05:03.120+01:00","event":"scan","tag":"0004567890","video":"intro.mp4","outcome":"played","latency_ms":48}
//   (with "gain_db":3.2 after the latency while videos are normalized)
//   {"time":"2026-12-16T21:05:15.502+01:00","event":"end","tag":"0004567890","video":"intro.mp4","end_reason":"ended","seconds_played":12.34}
// A missing video or tag is null; names that are not valid UTF-8 have U+FFFD
// in place of the bad bytes, so every line parses.
#include <chrono>
#include <cstdint>
#include <string>

#include "app/play_log.h"

namespace tessivo {

std::string play_log_line(const PlayLogRecord& record, std::chrono::minutes utc_offset);

// The line written once the file can be written again after lines were lost
// (a full disk, a disk too slow to keep up):
//   {"time":"2026-12-16T21:09:41.030+01:00","event":"lost","lines":9}
std::string lost_lines_line(WallTime at, uint64_t lines, std::chrono::minutes utc_offset);

}  // namespace tessivo
