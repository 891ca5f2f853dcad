#pragma once
// What the kiosk counts for Prometheus. The UI thread counts; the metrics
// writer takes snapshots on its own thread.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/play_log.h"
#include "common/clock.h"

namespace tessivo {

// A frame that took longer than this is one a visitor may notice.
inline constexpr auto kSlowFrameForMetrics = std::chrono::milliseconds(100);

// The media check's figures; present only while the check runs.
struct MediaCheckMetrics {
    uint64_t checked = 0;
    uint64_t unplayable = 0;
};

struct MetricsSnapshot {
    std::array<uint64_t, kScanOutcomeCount> scans{};  // by ScanOutcome
    std::map<std::string, uint64_t> plays;            // by video name
    uint64_t play_errors = 0;
    uint64_t dropped_pictures = 0;
    uint64_t slow_frames = 0;
    double seconds_since_start = 0.0;
    double seconds_since_last_scan = 0.0;  // since start while nothing was scanned
    bool update_available = false;
    std::optional<MediaCheckMetrics> media_check;
    std::optional<std::string> sound_device;  // the output in use, while an exhibit file is in force
    std::optional<uint64_t> attract_loops;    // present only while an attract loop is configured
};

class KioskMetrics {
public:
    explicit KioskMetrics(Instant started = steady_now()) : started_(started) {}

    void count_scan(ScanOutcome outcome, Instant at);
    // A video's first picture is on screen (a tag's or play-next's).
    void count_play(const std::string& video);
    // A video that could not be played: missing, or failed to open or decode.
    void count_play_error();
    void count_frame(SteadyClock::duration took);
    // The player's running total of pictures skipped as late.
    void set_dropped_pictures(uint64_t total) { dropped_pictures_.store(total, std::memory_order_relaxed); }
    void set_update_available(bool available) { update_available_.store(available, std::memory_order_relaxed); }
    // Whether exhibit.json configures an attract loop, and one of its videos played to its end.
    void set_attract_configured(bool configured) { attract_configured_.store(configured, std::memory_order_relaxed); }
    void count_attract_loop() { attract_loops_.fetch_add(1, std::memory_order_relaxed); }

    // Any thread: the media check's latest figures.
    void set_media_check(MediaCheckMetrics figures);
    // Any thread: the sound output shown; none: not shown.
    void set_sound_device(std::optional<std::string> name);
    // The media check stopped: its figures go.
    void clear_media_check();

    // Any thread.
    MetricsSnapshot snapshot(Instant now) const;

private:
    const Instant started_;
    std::atomic<uint64_t> dropped_pictures_{0};
    std::atomic<uint64_t> slow_frames_{0};
    std::atomic<bool> update_available_{false};
    std::atomic<bool> attract_configured_{false};
    std::atomic<uint64_t> attract_loops_{0};

    mutable std::mutex mutex_;
    std::array<uint64_t, kScanOutcomeCount> scans_{};  // guarded by mutex_
    std::map<std::string, uint64_t> plays_;            // guarded by mutex_
    uint64_t play_errors_ = 0;                         // guarded by mutex_
    std::optional<Instant> last_scan_;                 // guarded by mutex_
    std::optional<MediaCheckMetrics> media_check_;     // guarded by mutex_
    std::optional<std::string> sound_device_;          // guarded by mutex_
};

}  // namespace tessivo
