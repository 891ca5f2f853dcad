#pragma once
// Reads the kiosk's files again when another program changed them. The
// folder watcher reports every change it sees; a file is read once it has
// been quiet for kQuietPeriod (a copy or a sync writes in pieces), read and
// parsed on this class's own thread, and handed to the frame loop as an
// action. A file that does not parse is logged once and left out until it
// parses again; the kiosk's own saves are recognised by their content.
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/action.h"
#include "common/clock.h"
#include "config/known_file_contents.h"

namespace tessivo {

class FileReloader {
public:
    static constexpr auto kQuietPeriod = std::chrono::milliseconds(500);

    // `config_path` and `mapping_path` as the kiosk was given them;
    // `exhibit_path` empty: no exhibit file is followed. `on_ready`, called on
    // this class's thread after each read, wakes a frame loop that sleeps.
    FileReloader(std::string config_path, std::string mapping_path, std::string video_directory,
                 std::shared_ptr<KnownFileContents> known, std::string exhibit_path = {}, bool exhibit_required = false,
                 std::function<void()> on_ready = {});
    // Drops what is still waiting and joins the thread.
    ~FileReloader();
    FileReloader(const FileReloader&) = delete;
    FileReloader& operator=(const FileReloader&) = delete;

    // Any thread: the entry at `path` (a watched folder joined with a name) changed.
    void changed(const std::string& path);
    // UI thread: the video folder now in use; follows config changes.
    void set_video_directory(const std::string& folder);
    // UI thread, once per frame: what was read since, in the order read.
    Actions take_ready();

private:
    // Read in this order when several are due at once.
    enum Which : uint8_t { ConfigFile = 0, MappingFile = 1, ExhibitFile = 2, VideoFolder = 3, kWhichCount = 4 };
    void run();
    void reload(Which which, const std::string& video_directory);
    void reload_config();
    void reload_mapping();
    void reload_exhibit();
    // Reads `path`; none when unreadable, unchanged or already refused.
    std::optional<std::string> read_changed(const std::string& path, Which which);
    void refuse(Which which, FileVersion version, const Error& error);

    const std::string config_path_;
    const std::string mapping_path_;
    const std::filesystem::path config_;   // absolute, normal
    const std::filesystem::path mapping_;  // absolute, normal
    const std::string exhibit_path_;
    const std::filesystem::path exhibit_;  // absolute, normal; empty: none
    const bool exhibit_required_;
    std::optional<FileVersion> exhibit_seen_;  // reloader thread only: what the last reading gave
    std::shared_ptr<KnownFileContents> known_;
    const std::function<void()> on_ready_;
    std::array<std::optional<FileVersion>, kWhichCount> refused_;  // reloader thread only: last logged as bad

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string video_directory_;                                  // guarded by mutex_, as configured
    std::filesystem::path video_folder_;                           // guarded by mutex_, absolute, normal
    std::array<std::optional<Instant>, kWhichCount> last_change_;  // guarded by mutex_: waiting for quiet
    Actions ready_;                                                // guarded by mutex_
    bool stopping_ = false;                                        // guarded by mutex_
    std::thread thread_;                                           // last: starts once the fields above exist
};

}  // namespace tessivo
