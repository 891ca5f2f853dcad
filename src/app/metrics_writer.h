#pragma once
// Rewrites the metrics file on a thread of its own: once at once, then every
// interval, and once more when stopped, each time atomically (a reader such
// as node_exporter sees the old or the new file, never half of one).
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/kiosk_metrics.h"
#include "common/clock.h"
#include "common/repeated_failure.h"

namespace tessivo {

class MetricsWriter {
public:
    static constexpr auto kInterval = std::chrono::seconds(15);

    MetricsWriter(std::string path, std::shared_ptr<const KioskMetrics> metrics, std::string version,
                  SteadyClock::duration interval = kInterval);
    // Writes the final figures, then joins.
    ~MetricsWriter();
    MetricsWriter(const MetricsWriter&) = delete;
    MetricsWriter& operator=(const MetricsWriter&) = delete;

private:
    void run();
    void write();

    const std::string path_;
    const std::shared_ptr<const KioskMetrics> metrics_;
    const std::string version_;
    const SteadyClock::duration interval_;
    RepeatedFailure failure_;  // writer thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;     // last: starts once the fields above exist
};

}  // namespace tessivo
