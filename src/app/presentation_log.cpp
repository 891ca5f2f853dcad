#include "app/presentation_log.h"

#include <fmt/format.h>

#include "common/logging.h"
#include "os/append_only_file.h"

namespace tessivo {

std::string shown_picture_text(const ShownPicture& shown) {
    switch (shown.kind) {
        case ShownKind::Logo: return "logo";
        case ShownKind::Black: return "black";
        case ShownKind::Video: return fmt::format("video {}", shown.play);
        case ShownKind::Held: return fmt::format("held {}", shown.play);
        case ShownKind::Attract: return fmt::format("attract {}", shown.play);
        case ShownKind::Admin: return "admin";
    }
    return "black";
}

std::string presentation_line(const ShownPicture& shown, SteadyClock::duration since_start) {
    const double ms = std::chrono::duration<double, std::milli>(since_start).count();
    return fmt::format("{:.3f} {}\n", ms, shown_picture_text(shown));
}

Result<std::unique_ptr<PresentationLog>> PresentationLog::open(const std::string& path, Instant start) {
    auto file = AppendOnlyFile::open(path);
    if (!file) return file.error();
    // One run, one log: lines of an earlier run would read as this one's.
    if (auto cut = file.value()->cut_back_to(0); !cut) return cut.error();
    return std::unique_ptr<PresentationLog>(new PresentationLog(std::move(file.value()), start));
}

PresentationLog::PresentationLog(std::unique_ptr<AppendOnlyFile> file, Instant start)
    : file_(std::move(file)), start_(start), thread_([this] { run(); }) {}

PresentationLog::~PresentationLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PresentationLog::record(const ShownPicture& shown, Instant shown_at) {
    std::string line = presentation_line(shown, saturating_elapsed(start_, shown_at));
    {
        std::lock_guard lock(mutex_);
        queued_ += line;
    }
    wake_.notify_one();
}

void PresentationLog::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queued_.empty() && !writing_; });
}

void PresentationLog::run() {
    std::unique_lock lock(mutex_);
    bool failed = false;
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        if (queued_.empty() && stopping_) break;
        std::string batch;
        batch.swap(queued_);
        writing_ = true;
        lock.unlock();
        if (auto written = file_->append(batch); !written && !failed) {
            logs::core().warn("Presentation log not written: {}", written.error().message);
            failed = true;  // once: a debug log must not flood the kiosk's own
        }
        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
}

}  // namespace tessivo
