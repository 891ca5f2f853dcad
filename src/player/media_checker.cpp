#include "player/media_checker.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "common/log_text.h"
#include "common/logging.h"
#include "os/utf8_path.h"
#include "player/video_library.h"

namespace tessivo {
namespace {

namespace fs = std::filesystem;

// A file still being copied changes under every check; it is left for the
// next pass after this many.
constexpr int kChecksPerChange = 3;

struct FileState {
    FileStamp stamp;
    bool regular = false;
    std::string error;  // when its metadata could not be read
};

// Follows links, as opening does; never opens the file.
FileState file_state(const std::string& utf8_path) {
    FileState state;
    const fs::path path = path_from_utf8(utf8_path);
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error) {
        state.error = error.message();
        return state;
    }
    if (const auto time = fs::last_write_time(path, error); !error)
        state.stamp.modified = static_cast<int64_t>(time.time_since_epoch().count());
    state.regular = fs::is_regular_file(status);
    if (state.regular) {
        state.stamp.size = fs::file_size(path, error);
        if (error) state.error = error.message();
    }
    return state;
}

MediaCheck refused(std::string reason) {
    MediaCheck result;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

void WorkPause::pause() {
    std::lock_guard lock(mutex_);
    ++pauses_;
}

void WorkPause::resume() {
    {
        std::lock_guard lock(mutex_);
        if (pauses_ > 0) --pauses_;
    }
    resumed_.notify_all();
}

bool WorkPause::wait_while_paused(const std::atomic<bool>& stopping) {
    std::unique_lock lock(mutex_);
    resumed_.wait(lock, [&] { return pauses_ == 0 || stopping.load(); });
    return !stopping.load();
}

bool WorkPause::paused() const {
    std::lock_guard lock(mutex_);
    return pauses_ > 0;
}

void WorkPause::wake_all() {
    { std::lock_guard lock(mutex_); }
    resumed_.notify_all();
}

PlayerViewOpener pausing_while_opening(PlayerViewOpener open, std::shared_ptr<WorkPause> pause) {
    return [open = std::move(open), pause = std::move(pause)](const std::string& path, const PlayerOptions& options) {
        pause->pause();
        auto opened = open(path, options);
        pause->resume();
        return opened;
    };
}

MediaChecker::MediaChecker(Options options) : options_(std::move(options)) {
    thread_ = std::thread([this] { run(); });
}

MediaChecker::~MediaChecker() {
    stopping_.store(true);
    {
        std::lock_guard lock(mutex_);
        rescan_ = true;
    }
    wake_.notify_all();
    options_.pause->wake_all();
    thread_.join();
}

double MediaChecker::gain_for(const std::string& name) const {
    const MediaCheckSettings& settings = options_.settings;
    if (!settings.normalize) return 0.0;
    std::lock_guard lock(mutex_);
    const auto found = results_.find(name);
    if (found == results_.end() || !found->second.playable) return 0.0;
    return normalizing_gain_db(found->second.loudness, settings.target_lufs, settings.max_boost_db);
}

std::optional<MediaCheck> MediaChecker::result_for(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = results_.find(name);
    if (found == results_.end()) return std::nullopt;
    return found->second;
}

MediaCheckCounts MediaChecker::counts() const {
    std::lock_guard lock(mutex_);
    MediaCheckCounts counts;
    for (const auto& [name, result] : results_) {
        ++counts.checked;
        if (!result.playable) ++counts.unplayable;
    }
    return counts;
}

uint64_t MediaChecker::passes() const {
    std::lock_guard lock(mutex_);
    return passes_;
}

void MediaChecker::rescan() {
    {
        std::lock_guard lock(mutex_);
        rescan_ = true;
    }
    wake_.notify_all();
}

void MediaChecker::save_cache() {
    auto saved = cache_.save(options_.cache_path);
    if (saved) save_failure_logged_ = false;
    if (!saved && !std::exchange(save_failure_logged_, true))  // once, not once a file
        logs::player().warn("Failed to write the media check cache {}: {}",
                            escape_control_characters(options_.cache_path), saved.error().detailed());
}

bool MediaChecker::keep_going() { return options_.pause->wait_while_paused(stopping_); }

void MediaChecker::run() {
    if (options_.on_thread_start) options_.on_thread_start();
    cache_ = MediaCheckCache::load(options_.cache_path);
    while (!stopping_.load()) {
        check_folder();
        std::unique_lock lock(mutex_);
        ++passes_;
        wake_.wait_for(lock, options_.rescan_interval, [this] { return rescan_; });
        rescan_ = false;
    }
}

void MediaChecker::check_folder() {
    const auto names = list_videos(options_.folder);
    if (!names) return;  // the kiosk itself says why the folder cannot be read
    const bool measure = options_.settings.normalize;
    const KeepChecking keep_going = [this] { return this->keep_going(); };
    std::map<std::string, MediaCheck> found;
    for (const std::string& name : names.value()) {
        if (!keep_going()) return;
        const std::string path = video_path(options_.folder, name);
        FileState before = file_state(path);
        std::optional<MediaCheck> result;
        if (!before.error.empty()) {
            result = refused(before.error);
        } else if (!before.regular) {
            result = refused("Not a regular file");
        } else if (const MediaCheck* known = cache_.find(name, before.stamp);
                   known && (known->loudness_measured || !measure || !known->playable)) {
            result = *known;
        } else {
            {
                std::lock_guard lock(mutex_);  // an older version's figures must not outlive it
                results_.erase(name);
            }
            for (int attempt = 0; attempt < kChecksPerChange && !result; ++attempt) {
                MediaCheck checked = options_.check(path, measure, keep_going);
                if (stopping_.load()) return;
                const FileState after = file_state(path);
                if (after.regular && after.stamp == before.stamp) {
                    if (checked.conclusive) {
                        cache_.put(name, before.stamp, checked);
                        save_cache();  // at once: a power cut mid-pass loses no finished check
                    }
                    result = std::move(checked);
                } else {
                    before = after;  // replaced while checked: this result is of no version that stays
                    if (!before.regular || !before.error.empty()) break;
                }
            }
            if (!result) continue;  // still changing: the next pass
        }
        if (!result->playable && result->conclusive && logged_.emplace(name, before.stamp.modified).second) {
            logs::player().error("Video will not play: {}", escape_control_characters(name));
            logs::player().error("  caused by: {}", escape_control_characters(result->reason));
        }
        found.emplace(name, std::move(*result));
        {
            std::lock_guard lock(mutex_);
            results_[name] = found[name];
        }
        if (options_.on_counts) options_.on_counts(counts());
    }
    if (cache_.keep_only({names->begin(), names->end()})) save_cache();
    {
        std::lock_guard lock(mutex_);
        results_ = std::move(found);
    }
    if (options_.on_counts) options_.on_counts(counts());
}

}  // namespace tessivo
