#include "app/play_log_line.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/local_time.h"

namespace tessivo {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json fields(const ScanRecord& scan) {
    Json line{
        {"event", "scan"}, {"tag", scan.tag}, {"video", or_null(scan.video)}, {"outcome", outcome_word(scan.outcome)}};
    if (scan.latency) line["latency_ms"] = scan.latency->count();
    if (scan.gain_db) line["gain_db"] = std::round(*scan.gain_db * 10.0) / 10.0;
    return line;
}

Json fields(const VideoEndRecord& end) {
    // Seconds are rounded to milliseconds: 12.3404 becomes 12340 / 1000 = 12.34.
    return Json{{"event", "end"},
                {"tag", or_null(end.tag)},
                {"video", end.video},
                {"end_reason", end_reason_word(end.reason)},
                {"seconds_played", std::round(end.seconds_played * 1000.0) / 1000.0}};
}

}  // namespace

std::string play_log_line(const PlayLogRecord& record, std::chrono::minutes utc_offset) {
    const WallTime at = std::visit([](const auto& r) { return r.at; }, record);
    Json line{{"time", iso8601_with_offset(at, utc_offset)}};
    line.update(std::visit([](const auto& r) { return fields(r); }, record));
    // Indent -1 keeps the object on one line. With the default handler, dump would throw on
    // invalid UTF-8.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

std::string lost_lines_line(WallTime at, uint64_t lines, std::chrono::minutes utc_offset) {
    const Json line{{"time", iso8601_with_offset(at, utc_offset)}, {"event", "lost"}, {"lines", lines}};
    return line.dump() + '\n';
}

}  // namespace tessivo
