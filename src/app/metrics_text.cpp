#include "app/metrics_text.h"

#include <fmt/format.h>

#include <iterator>

#include "common/utf8.h"

namespace tessivo {
namespace {

void header(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
    fmt::format_to(std::back_inserter(out), "# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
}

// Labels are written as given: either empty or a complete list with its braces, already escaped by
// the caller.
void sample(std::string& out, std::string_view name, std::string_view labels, double value) {
    fmt::format_to(std::back_inserter(out), "{}{} {}\n", name, labels, value);
}

}  // namespace

std::string quoted_label_value(std::string_view value) {
    std::string out = "\"";
    // Invalid bytes are replaced first. Going byte by byte is then enough, because the three
    // escaped characters are ASCII and never occur inside a longer UTF-8 sequence. For example,
    // a"b becomes "a\"b" with its outer quotes.
    for (const char c : utf8_lossy(value)) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out + '"';
}

std::string metrics_text(const MetricsSnapshot& m, std::string_view version) {
    std::string out;
    header(out, "tessivo_scans_total", "counter", "Tags scanned, by outcome.");
    for (size_t i = 0; i < m.scans.size(); ++i) {
        const auto outcome = static_cast<ScanOutcome>(i);
        // Only exhibit.json's while_playing rules give these.
        const bool rule_outcome = outcome == ScanOutcome::Switched || outcome == ScanOutcome::Restarted;
        if (rule_outcome && m.scans[i] == 0) continue;
        sample(out, "tessivo_scans_total", fmt::format("{{outcome=\"{}\"}}", outcome_word(outcome)),
               static_cast<double>(m.scans[i]));
    }
    header(out, "tessivo_plays_total", "counter", "Videos whose first picture was shown, by video file name.");
    for (const auto& [video, count] : m.plays)
        sample(out, "tessivo_plays_total", "{video=" + quoted_label_value(video) + "}", static_cast<double>(count));
    header(out, "tessivo_play_errors_total", "counter",
           "Videos that could not be played: missing, or failed to open or decode.");
    sample(out, "tessivo_play_errors_total", "", static_cast<double>(m.play_errors));
    header(out, "tessivo_dropped_pictures_total", "counter", "Video pictures skipped because they were late.");
    sample(out, "tessivo_dropped_pictures_total", "", static_cast<double>(m.dropped_pictures));
    header(out, "tessivo_slow_frames_total", "counter", "Frames that took longer than 100 ms.");
    sample(out, "tessivo_slow_frames_total", "", static_cast<double>(m.slow_frames));
    header(out, "tessivo_seconds_since_start", "gauge", "Seconds since the kiosk started.");
    sample(out, "tessivo_seconds_since_start", "", m.seconds_since_start);
    header(out, "tessivo_seconds_since_last_scan", "gauge",
           "Seconds since the last tag was scanned (since start while none was).");
    sample(out, "tessivo_seconds_since_last_scan", "", m.seconds_since_last_scan);
    header(out, "tessivo_version_info", "gauge", "The running version, as the version label.");
    sample(out, "tessivo_version_info", "{version=" + quoted_label_value(version) + "}", 1);
    header(out, "tessivo_update_available", "gauge", "1 when the update check found a newer version, else 0.");
    sample(out, "tessivo_update_available", "", m.update_available ? 1 : 0);
    if (m.attract_loops) {
        header(out, "tessivo_attract_loops_total", "counter",
               "Attract videos played to their end (a single one: each time it loops).");
        sample(out, "tessivo_attract_loops_total", "", static_cast<double>(*m.attract_loops));
    }
    if (m.media_check) {
        header(out, "tessivo_videos_checked", "gauge", "Files of the video folder the media check has checked.");
        sample(out, "tessivo_videos_checked", "", static_cast<double>(m.media_check->checked));
        header(out, "tessivo_unplayable_videos", "gauge", "Checked files of the video folder that will not play.");
        sample(out, "tessivo_unplayable_videos", "", static_cast<double>(m.media_check->unplayable));
    }
    if (m.sound_device) {
        header(out, "tessivo_sound_device_info", "gauge", "The sound output in use, as the name label.");
        sample(out, "tessivo_sound_device_info", "{name=" + quoted_label_value(*m.sound_device) + "}", 1);
    }
    return out;
}

}  // namespace tessivo
