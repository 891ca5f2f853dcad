#include "app/play_log_writer.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/play_log_line.h"
#include "common/local_time.h"
#include "common/logging.h"
#include "os/atomic_file_os.h"
#include "os/regular_file.h"
#include "os/utf8_path.h"

namespace tessivo {

Status rotate_numbered_files(const std::string& path, int kept) {
    namespace fs = std::filesystem;
    const auto numbered = [&](int n) { return path_from_utf8(path + "." + std::to_string(n)); };
    std::error_code ec;
    fs::remove(numbered(kept), ec);
    for (int n = kept - 1; n >= 1; --n) {
        if (!file_exists(path + "." + std::to_string(n))) continue;
        fs::rename(numbered(n), numbered(n + 1), ec);
        if (ec) return Error::make(ec.message());
    }
    fs::rename(path_from_utf8(path), numbered(1), ec);
    if (ec) return Error::make(ec.message());
    // The new names must survive a power cut along with the lines that follow;
    // a folder that cannot be synced (one the kiosk may write but not read)
    // still holds them, so the rotation itself worked.
    if (auto synced = atomic_os::sync_folder(normal_absolute_path(path).parent_path()); !synced)
        logs::core().warn("Rotated {}, but its folder could not be synced: {}", path, synced.error().message);
    return {};
}

PlayLogWriter::PlayLogWriter(std::string path, PlayLogLimits limits, WallNowFn wall_clock)
    : path_(std::move(path)),
      limits_(limits),
      failure_("Failed to write play log: " + path_, "Play log written again: " + path_),
      rotate_failure_("Failed to rotate play log: " + path_, "Play log rotated again: " + path_),
      wall_clock_(std::move(wall_clock)),
      thread_([this] { run(); }) {}

PlayLogWriter::~PlayLogWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (const uint64_t dropped = this->dropped(); dropped > dropped_reported_)
        logs::core().warn("Play log: {} lines dropped (the disk was too slow)", dropped - dropped_reported_);
    // The writer has stopped: its counts are this thread's now.
    if (lost_ > 0) logs::core().warn("Play log: {} lines lost, {} could not be written again", lost_, path_);
}

void PlayLogWriter::record(PlayLogRecord record) {
    {
        std::lock_guard lock(mutex_);
        // When the queue is full the new record is dropped and the older ones stay.
        if (queue_.size() >= limits_.queued_records) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(record));
    }
    wake_.notify_one();
}

uint64_t PlayLogWriter::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void PlayLogWriter::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: run() empties it before the batch is written, and writing_
    // covers that time.
    idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void PlayLogWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything written
        std::deque<PlayLogRecord> batch;
        batch.swap(queue_);
        const uint64_t dropped = dropped_;
        writing_ = true;
        lock.unlock();
        for (const PlayLogRecord& record : batch) {
            const WallTime at = std::visit([](const auto& r) { return r.at; }, record);
            write_line(play_log_line(record, local_utc_offset(at)));
        }
        // Once per time the queue overflowed, not once per line dropped.
        if (dropped > dropped_reported_) {
            logs::core().warn("Play log: {} lines dropped (the disk was too slow)", dropped - dropped_reported_);
            lost_ += dropped - dropped_reported_;
            dropped_reported_ = dropped;
        }
        lock.lock();
        writing_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

Status PlayLogWriter::open_file() {
    auto opened = AppendOnlyFile::open(path_);
    if (!opened) return opened.error();
    file_ = std::move(opened.value());
    // A line a power cut tore is ended, so the next line does not join it.
    if (file_->opened_mid_line()) return file_->append("\n");
    return {};
}

void PlayLogWriter::write_line(const std::string& line) {
    if (lost_ > 0) {
        const WallTime now = wall_clock_();
        if (const Status noted = append_line(lost_lines_line(now, lost_, local_utc_offset(now))); !noted) {
            ++lost_;
            failure_.failed(noted.error());
            return;
        }
        failure_.succeeded();
        logs::core().warn("Play log: {} lines lost; a line in the file says so", lost_);
        lost_ = 0;
    }
    if (const Status written = append_line(line); !written) {
        ++lost_;
        failure_.failed(written.error());
        return;
    }
    failure_.succeeded();
}

Status PlayLogWriter::append_line(const std::string& line) {
    Status written = file_ ? Status{} : open_file();
    if (written && file_->size() > 0 && file_->size() + line.size() > limits_.rotate_at_bytes) {
        file_.reset();
        // A file that cannot be rotated keeps growing rather than losing lines.
        if (const Status rotated = rotate_numbered_files(path_, limits_.kept_files); !rotated)
            rotate_failure_.failed(rotated.error());
        else
            rotate_failure_.succeeded();
        written = open_file();
    }
    const uint64_t before = written ? file_->size() : 0;
    if (written) written = file_->append(line);
    if (written) {
        written = file_->sync();
        // Not known to be on the disk: taken out again and counted as lost
        // with the others, so the count says what the file is missing.
        if (!written) (void)file_->cut_back_to(before);
    }
    if (!written) file_.reset();  // opened again for the next line
    return written;
}

}  // namespace tessivo
