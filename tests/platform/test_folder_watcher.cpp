// The folder watcher sees what other programs do to a file: an edit in place,
// an atomic replace by rename, and a folder that appears only later. Run on
// Linux (inotify) and, under Wine, on Windows (ReadDirectoryChangesW).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "os/folder_watcher.h"
#include "support/scratch_folder.h"

namespace tessivo {
namespace {

struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> paths;

    // True once `path` was reported (generous deadline: a loaded machine).
    bool wait_for(const std::string& path) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return paths.contains(path); });
    }
    std::string all() {
        const std::lock_guard lock(mutex);
        std::string out;
        for (const auto& p : paths) out += p + "\n";
        return out;
    }
    void clear() {
        const std::lock_guard lock(mutex);
        paths.clear();
    }
};

std::unique_ptr<FolderWatcher> watch(Seen& seen) {
    auto watcher = start_folder_watcher([&seen](const std::string& path) {
        const std::lock_guard lock(seen.mutex);
        seen.paths.insert(path);
        seen.changed.notify_all();
    });
    EXPECT_TRUE(watcher) << watcher.error().detailed();
    return std::move(watcher.value());
}

TEST(FolderWatcher, SeesAnEditInPlaceAndAReplaceByRename) {
    test::ScratchFolder dir;
    const std::string folder = dir.root().string();
    Seen seen;
    auto watcher = watch(seen);
    watcher->watch({folder});

    dir.write("mapping.json", "{}");
    EXPECT_TRUE(seen.wait_for(folder + "/mapping.json"));
    seen.clear();
    dir.write(".mapping.json.new", "{\"1\": \"a\"}");
    std::error_code error;  // replaces the file on Windows too (MoveFileExW), unlike std::rename there
    std::filesystem::rename(dir.path(".mapping.json.new"), dir.path("mapping.json"), error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(seen.wait_for(folder + "/mapping.json"));
}

TEST(FolderWatcher, AFolderThatAppearsLaterIsWatchedAndReportedAndAnUnwatchedOneIsQuiet) {
    test::ScratchFolder dir;
    const std::string videos = dir.path("videos");
    const std::string other = dir.path("other");
    std::filesystem::create_directories(other);
    Seen seen;
    auto watcher = watch(seen);
    watcher->watch({videos, other});
    watcher->watch({videos});  // `other` no longer

    std::filesystem::create_directories(videos);
    EXPECT_TRUE(seen.wait_for(videos));
    test::write_file(other + "/x.mp4", "");
    test::write_file(videos + "/a.mp4", "");
    EXPECT_TRUE(seen.wait_for(videos + "/a.mp4"));
    const std::lock_guard lock(seen.mutex);
    EXPECT_FALSE(seen.paths.contains(other + "/x.mp4"));
}

// The folder of config.json removed and made again while another watched
// folder keeps changing (a sync in progress): it is watched again, reported
// once it is back, and what is then written into it is seen.
TEST(FolderWatcher, AFolderDeletedAndMadeAgainIsWatchedAgainWhileOthersKeepChanging) {
    test::ScratchFolder dir;
    const std::string settings = dir.path("settings");
    const std::string videos = dir.path("videos");
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(videos);
    test::write_file(settings + "/config.json", "{}");
    Seen seen;
    auto watcher = watch(seen);
    watcher->watch({settings, videos});

    std::error_code error;
    std::filesystem::remove_all(settings, error);
    if (std::filesystem::exists(settings))  // Wine: not while the watcher's handle is open on it
        GTEST_SKIP() << "this system keeps a watched folder until its handle is closed: " << error.message();
    EXPECT_TRUE(seen.wait_for(settings)) << seen.all();
    seen.clear();
    std::atomic<bool> busy = true;
    std::thread elsewhere([&] {
        for (int i = 0; busy; ++i) {
            test::write_file(videos + "/clip.mp4", std::to_string(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::filesystem::create_directories(settings);
    EXPECT_TRUE(seen.wait_for(settings)) << seen.all();
    test::write_file(settings + "/config.json", "{}");
    EXPECT_TRUE(seen.wait_for(settings + "/config.json"));
    busy = false;
    elsewhere.join();
}

}  // namespace
}  // namespace tessivo
