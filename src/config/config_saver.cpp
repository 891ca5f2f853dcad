#include "config/config_saver.h"

#include "common/logging.h"
#include "config/config.h"

namespace tessivo {

ConfigSaver::ConfigSaver() : ConfigSaver(nullptr) {}

ConfigSaver::ConfigSaver(std::shared_ptr<KnownFileContents> known)
    : known_(std::move(known)), writer_([this] { write_jobs(); }) {}

ConfigSaver::~ConfigSaver() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

uint64_t ConfigSaver::hand_over(Job job) {
    const std::lock_guard lock(mutex_);
    job.number = ++handed_over_;
    // One save in the counting per text that will reach the file: a text
    // replaced before its turn is never written.
    if (known_ && !pending_) known_->own_save_asked(job.path);
    pending_ = std::move(job);
    changed_.notify_all();
    return handed_over_;
}

void ConfigSaver::save_later(const std::string& path, std::string text) {
    hand_over(Job{path, std::move(text), 0, true});
}

Status ConfigSaver::save_now(const std::string& path, std::string text) {
    const uint64_t number = hand_over(Job{path, std::move(text), 0, false});
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ >= number; });
    // May be a later job's result: if job 4 was replaced by job 5, the wait ends at finished_ = 5.
    return last_result_;
}

void ConfigSaver::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ >= handed_over_; });
}

void ConfigSaver::write_jobs() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Pending work is written even when stopping, so the last value is kept.
        changed_.wait(lock, [&] { return pending_ || stopping_; });
        if (!pending_) return;
        Job job = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        if (known_) known_->before_own_write(job.path);
        Status written = write_config_file(job.path, job.text);
        if (written && known_) known_->after_own_write(job.path, job.text);
        if (known_) known_->own_save_ended(job.path, written.ok());
        if (!written && job.report) {
            logs::core().error("Failed to save config: {}", written.error().message);
            logs::log_cause(logs::core(), written.error());
        }
        lock.lock();
        finished_ = job.number;
        last_result_ = std::move(written);
        changed_.notify_all();
    }
}

}  // namespace tessivo
