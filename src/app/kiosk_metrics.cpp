#include "app/kiosk_metrics.h"

#include <utility>

namespace tessivo {
namespace {

double seconds_between(Instant from, Instant to) {
    return std::chrono::duration<double>(saturating_elapsed(from, to)).count();
}

}  // namespace

void KioskMetrics::count_scan(ScanOutcome outcome, Instant at) {
    std::lock_guard lock(mutex_);
    ++scans_[static_cast<size_t>(outcome)];
    last_scan_ = at;
}

void KioskMetrics::count_play(const std::string& video) {
    std::lock_guard lock(mutex_);
    ++plays_[video];
}

void KioskMetrics::count_play_error() {
    std::lock_guard lock(mutex_);
    ++play_errors_;
}

void KioskMetrics::count_frame(SteadyClock::duration took) {
    // A frame of exactly 100 ms is not counted as slow.
    if (took > kSlowFrameForMetrics) slow_frames_.fetch_add(1, std::memory_order_relaxed);
}

void KioskMetrics::set_media_check(MediaCheckMetrics figures) {
    std::lock_guard lock(mutex_);
    media_check_ = figures;
}

void KioskMetrics::clear_media_check() {
    std::lock_guard lock(mutex_);
    media_check_.reset();
}

void KioskMetrics::set_sound_device(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    sound_device_ = std::move(name);
}

MetricsSnapshot KioskMetrics::snapshot(Instant now) const {
    MetricsSnapshot s;
    s.dropped_pictures = dropped_pictures_.load(std::memory_order_relaxed);
    s.slow_frames = slow_frames_.load(std::memory_order_relaxed);
    s.update_available = update_available_.load(std::memory_order_relaxed);
    s.seconds_since_start = seconds_between(started_, now);
    if (attract_configured_.load(std::memory_order_relaxed))
        s.attract_loops = attract_loops_.load(std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    s.scans = scans_;
    s.plays = plays_;
    s.media_check = media_check_;
    s.sound_device = sound_device_;
    s.play_errors = play_errors_;
    s.seconds_since_last_scan = seconds_between(last_scan_.value_or(started_), now);
    return s;
}

}  // namespace tessivo
