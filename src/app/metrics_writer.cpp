/*
 * Takes a snapshot, formats it and replaces the metrics file, over and over on one thread until
 * the destructor stops it. Only the stop flag is shared under the mutex, which is released while
 * the file is written.
 */
#include "app/metrics_writer.h"

#include <utility>

#include "app/metrics_text.h"
#include "common/atomic_file.h"

namespace tessivo {

MetricsWriter::MetricsWriter(std::string path, std::shared_ptr<const KioskMetrics> metrics, std::string version,
                             SteadyClock::duration interval)
    : path_(std::move(path)),
      metrics_(std::move(metrics)),
      version_(std::move(version)),
      interval_(interval),
      failure_("Failed to write metrics: " + path_, "Metrics written again: " + path_),
      thread_([this] { run(); }) {}

MetricsWriter::~MetricsWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void MetricsWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Read before the write, so a stop that arrives during a write still gets one more pass
        // with the final figures.
        const bool last = stopping_;
        lock.unlock();
        write();
        lock.lock();
        if (last) return;
        // The predicate is checked before sleeping, so a stop set during the write is not missed.
        wake_.wait_for(lock, interval_, [this] { return stopping_; });
    }
}

void MetricsWriter::write() {
    const std::string text = metrics_text(metrics_->snapshot(steady_now()), version_);
    if (const Status written = atomic_write_file(path_, text); !written)
        failure_.failed(written.error());
    else
        failure_.succeeded();
}

}  // namespace tessivo
