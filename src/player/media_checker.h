#pragma once
// Checks every file of the video folder once, in the background, and again
// when its size or modification time changes: will it play, what is in it
// and, when normalizing, how loud it is. A file that will not play is logged
// once when found. Results persist in one cache file (media_check_cache.h).
//
// The check decodes: it yields while a video opens (WorkPause), so a tag's
// first picture never waits for it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "player/media_check.h"
#include "player/media_check_cache.h"
#include "player/video_player.h"

namespace tessivo {

// Switched off unless the operator asks for it.
struct MediaCheckSettings {
    bool enabled = false;
    bool normalize = false;  // measure loudness, and give gain_for() its answers
    double target_lufs = -23.0;
    double max_boost_db = 12.0;
    bool operator==(const MediaCheckSettings&) const = default;
};

// Background work that gives way while a video opens. Nests: work resumes
// when every pause has ended.
class WorkPause {
public:
    void pause();
    void resume();
    // Waits while paused; false once `stopping` is set (checked on each wake).
    bool wait_while_paused(const std::atomic<bool>& stopping);
    void wake_all();
    bool paused() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable resumed_;
    int pauses_ = 0;  // guarded by mutex_
};

// The player's opener with `pause` held for each open.
PlayerViewOpener pausing_while_opening(PlayerViewOpener open, std::shared_ptr<WorkPause> pause);

struct MediaCheckCounts {
    uint64_t checked = 0;     // files of the folder with a result
    uint64_t unplayable = 0;  // of those, files that will not play
};

class MediaChecker {
public:
    struct Options {
        std::string folder;
        std::string cache_path;
        MediaCheckSettings settings;
        CheckMediaFile check;
        std::shared_ptr<WorkPause> pause = std::make_shared<WorkPause>();
        std::function<void()> on_thread_start;  // e.g. lowering the thread's priority
        std::function<void(MediaCheckCounts)> on_counts;
        // How often the folder is listed again for new and changed files.
        std::chrono::milliseconds rescan_interval = std::chrono::seconds(5);
    };

    explicit MediaChecker(Options options);
    // Stops a check under way and joins the thread.
    ~MediaChecker();
    MediaChecker(const MediaChecker&) = delete;
    MediaChecker& operator=(const MediaChecker&) = delete;

    // Any thread. The gain for the named video of the folder, in dB: 0 until
    // it is measured, and whenever not normalizing.
    double gain_for(const std::string& name) const;
    bool normalizing() const { return options_.settings.normalize; }
    // What it checks, as it was given.
    const std::string& folder() const { return options_.folder; }
    const MediaCheckSettings& settings() const { return options_.settings; }
    std::optional<MediaCheck> result_for(const std::string& name) const;
    MediaCheckCounts counts() const;
    // Passes over the whole folder finished so far.
    uint64_t passes() const;
    // Lists the folder again now instead of at the next interval.
    void rescan();

private:
    void run();
    void check_folder();
    bool keep_going();
    void save_cache();

    const Options options_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool rescan_ = false;                        // guarded by mutex_
    std::map<std::string, MediaCheck> results_;  // guarded by mutex_
    uint64_t passes_ = 0;                        // guarded by mutex_
    // Worker thread only.
    MediaCheckCache cache_;
    std::set<std::pair<std::string, int64_t>> logged_;  // unplayable files already logged, by name and time
    bool save_failure_logged_ = false;
    std::thread thread_;
};

}  // namespace tessivo
