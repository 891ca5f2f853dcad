// The metrics in Prometheus' text format: every family with HELP and TYPE,
// every outcome present from the start, and video names escaped as label values.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/metrics_text.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

// The newline put before both strings lets the first line of the text match too, and the one after
// asks for a whole line: "x 1" is not found in "x 10". A last line without its newline would not
// be found either.
bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(MetricsText, CountsScansPlaysAndTimesSinceStartAndLastScan) {
    const Instant start{};
    KioskMetrics metrics(start);
    metrics.count_scan(ScanOutcome::UnknownTag, start + 5s);
    metrics.count_scan(ScanOutcome::Played, start + 10s);
    metrics.count_play("a.mp4");
    metrics.count_play("a.mp4");
    metrics.count_play_error();
    metrics.count_frame(100ms);  // not slower than 100 ms
    metrics.count_frame(101ms);
    metrics.set_dropped_pictures(7);
    metrics.set_update_available(true);
    // The snapshot is taken 70 s after the start and 60 s after the second scan, which came at 10
    // s. The scan at 5 s no longer counts for that age.
    const std::string text = metrics_text(metrics.snapshot(start + 70s), "1.2.3");

    for (const char* line : {
             "# HELP tessivo_scans_total Tags scanned, by outcome.",
             "# TYPE tessivo_scans_total counter",
             "tessivo_scans_total{outcome=\"played\"} 1",
             "tessivo_scans_total{outcome=\"unknown_tag\"} 1",
             "tessivo_scans_total{outcome=\"file_not_found\"} 0",
             "tessivo_scans_total{outcome=\"failed\"} 0",
             "tessivo_scans_total{outcome=\"ignored_playing\"} 0",
             "tessivo_scans_total{outcome=\"assigned\"} 0",
             "tessivo_plays_total{video=\"a.mp4\"} 2",
             "tessivo_play_errors_total 1",
             "tessivo_dropped_pictures_total 7",
             "tessivo_slow_frames_total 1",
             "tessivo_seconds_since_start 70",
             "tessivo_seconds_since_last_scan 60",
             "# TYPE tessivo_version_info gauge",
             "tessivo_version_info{version=\"1.2.3\"} 1",
             "tessivo_update_available 1",
         }) {
        EXPECT_TRUE(has_line(text, line)) << line << "\nin:\n" << text;
    }
    // The text format wants a line feed after the last line as well.
    EXPECT_EQ(text.back(), '\n');
}

TEST(MetricsText, MediaCheckFiguresOnlyOnceTheCheckReports) {
    KioskMetrics metrics(Instant{});
    EXPECT_EQ(metrics_text(metrics.snapshot(Instant{}), "1").find("videos"), std::string::npos);
    metrics.set_media_check({.checked = 12, .unplayable = 3});
    const std::string text = metrics_text(metrics.snapshot(Instant{}), "1");
    EXPECT_TRUE(has_line(text, "# TYPE tessivo_videos_checked gauge"));
    EXPECT_TRUE(has_line(text, "tessivo_videos_checked 12"));
    EXPECT_TRUE(has_line(text, "# TYPE tessivo_unplayable_videos gauge"));
    EXPECT_TRUE(has_line(text, "tessivo_unplayable_videos 3"));
}

TEST(MetricsText, TheSoundDeviceOnlyWhileShownAndTheMediaCheckFiguresGoWhenItStops) {
    KioskMetrics metrics(Instant{});
    metrics.set_media_check({.checked = 2, .unplayable = 1});
    metrics.set_sound_device(
        "HDMI \"1\" \xc3\xa9"
        "cran");
    std::string text = metrics_text(metrics.snapshot(Instant{}), "1");
    EXPECT_TRUE(has_line(text, "# TYPE tessivo_sound_device_info gauge"));
    EXPECT_TRUE(has_line(text,
                         "tessivo_sound_device_info{name=\"HDMI \\\"1\\\" \xc3\xa9"
                         "cran\"} 1"))
        << text;
    metrics.set_sound_device(std::nullopt);
    metrics.clear_media_check();
    text = metrics_text(metrics.snapshot(Instant{}), "1");
    EXPECT_EQ(text.find("sound_device"), std::string::npos);
    EXPECT_EQ(text.find("videos_checked"), std::string::npos);
}

TEST(MetricsText, NoScanYetCountsFromStart) {
    KioskMetrics metrics(Instant{});
    // With no scan to measure from, the age runs from the start, so the series has a value from
    // the first scrape.
    EXPECT_TRUE(has_line(metrics_text(metrics.snapshot(Instant{} + 30s), "1"), "tessivo_seconds_since_last_scan 30"));
}

TEST(MetricsText, LabelValuesEscapeBackslashQuoteAndNewlineAndStayUtf8) {
    struct Case {
        std::string name;
        std::string quoted;
    };
    // In the raw strings a backslash and an n are two characters, so the real newline in the name
    // must come out as that pair. The byte e9 alone is not valid UTF-8 and becomes U+FFFD, the
    // bytes ef bf bd.
    const Case cases[] = {
        {"plain.mp4", R"("plain.mp4")"},
        {"a\\b\"c\nd.mp4", R"("a\\b\"c\nd.mp4")"},
        {"Ελληνικά 日本.mp4", "\"Ελληνικά 日本.mp4\""},
        {"caf\xe9.mp4", "\"caf\xef\xbf\xbd.mp4\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted_label_value(c.name), c.quoted) << c.name;
}

}  // namespace
}  // namespace tessivo
