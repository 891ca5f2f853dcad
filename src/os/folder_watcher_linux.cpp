// Linux: inotify, read by one thread that sleeps in poll() until something
// changes, so watching costs nothing while nothing does.
#include "os/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "os/os_error.h"

namespace tessivo {
namespace {

// A folder that is not there yet (a video folder created later) is looked for this often.
constexpr int kRetryMs = 2000;
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// On the folder above a missing one: a folder made or moved in there.
constexpr uint32_t kAncestorEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD;

// The nearest folder above `folder` that exists, if any.
std::optional<std::string> existing_ancestor(const std::string& folder) {
    std::error_code error;
    for (std::filesystem::path p = std::filesystem::path(folder).parent_path(); !p.empty(); p = p.parent_path()) {
        if (std::filesystem::is_directory(p, error)) return p.string();
        if (p == p.root_path()) break;
    }
    return std::nullopt;
}

class InotifyWatcher final : public FolderWatcher {
public:
    InotifyWatcher(int inotify_fd, int wake_fd, Changed changed)
        : inotify_(inotify_fd), wake_(wake_fd), changed_(std::move(changed)), thread_([this] { run(); }) {}

    ~InotifyWatcher() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        poke();
        thread_.join();
        ::close(inotify_);
        ::close(wake_);
    }
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    void watch(const std::vector<std::string>& folders) override {
        {
            const std::lock_guard lock(mutex_);
            wanted_ = std::set<std::string>(folders.begin(), folders.end());
            for (auto it = folder_of_.begin(); it != folder_of_.end();) {
                if (wanted_.contains(it->second)) {
                    ++it;
                } else {
                    if (!ancestor_of_.contains(it->first)) inotify_rm_watch(inotify_, it->first);
                    it = folder_of_.erase(it);
                }
            }
            [[maybe_unused]] const auto added = add_missing_locked();  // the caller knows what it asked for
        }
        poke();  // the thread's poll timeout depends on what is missing
    }

private:
    void poke() const {
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }

    bool watched_locked(const std::string& folder) const {
        return std::any_of(folder_of_.begin(), folder_of_.end(), [&](const auto& e) { return e.second == folder; });
    }

    // Watches the wanted folders that exist; returns those newly watched. A
    // folder that does not exist is looked for again when a folder is created
    // in the nearest one above it that does (a folder deleted and made again,
    // a video folder created later), and every few seconds in any case.
    std::vector<std::string> add_missing_locked() {
        std::vector<std::string> added;
        std::set<std::string> ancestors;
        // Twice: a folder created while the watch above it was being set up is not missed.
        for (int pass = 0; pass < 2; ++pass) {
            missing_ = false;
            ancestors.clear();
            for (const std::string& folder : wanted_) {
                if (watched_locked(folder)) continue;
                const int wd = inotify_add_watch(inotify_, folder.c_str(), kEvents);
                if (wd >= 0) {
                    folder_of_[wd] = folder;
                    added.push_back(folder);
                    continue;
                }
                missing_ = true;
                if (auto above = existing_ancestor(folder)) ancestors.insert(*above);
            }
            watch_ancestors_locked(ancestors);
            if (!missing_) break;
        }
        next_retry_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRetryMs);
        return added;
    }

    void watch_ancestors_locked(const std::set<std::string>& ancestors) {
        for (auto it = ancestor_of_.begin(); it != ancestor_of_.end();) {
            if (ancestors.contains(it->second)) {
                ++it;
                continue;
            }
            if (!folder_of_.contains(it->first)) inotify_rm_watch(inotify_, it->first);
            it = ancestor_of_.erase(it);
        }
        for (const std::string& ancestor : ancestors) {
            if (std::any_of(ancestor_of_.begin(), ancestor_of_.end(),
                            [&](const auto& e) { return e.second == ancestor; }))
                continue;
            // Added to whatever this folder is watched for already, should it be wanted itself.
            const int wd = inotify_add_watch(inotify_, ancestor.c_str(), kAncestorEvents);
            if (wd >= 0) ancestor_of_[wd] = ancestor;
        }
    }

    void run() {
        alignas(inotify_event) std::array<char, std::size_t{64} * 1024> buffer{};
        for (;;) {
            int timeout_ms = -1;
            {
                const std::lock_guard lock(mutex_);
                if (stopping_) return;
                if (missing_) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        next_retry_ - std::chrono::steady_clock::now());
                    timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
                }
            }
            std::array<pollfd, 2> fds{pollfd{inotify_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
            const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
            if (ready < 0 && errno != EINTR) return;
            if (ready > 0 && (fds[1].revents & POLLIN)) {
                uint64_t count = 0;
                [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
            }
            if (ready > 0 && (fds[0].revents & POLLIN)) read_events(buffer);
            // Due whatever else keeps arriving: changes elsewhere must not put off the look.
            std::vector<std::string> appeared;
            {
                const std::lock_guard lock(mutex_);
                if (missing_ && std::chrono::steady_clock::now() >= next_retry_) appeared = add_missing_locked();
            }
            for (const std::string& folder : appeared) changed_(folder);
        }
    }

    void read_events(std::array<char, std::size_t{64} * 1024>& buffer) {
        const ssize_t length = ::read(inotify_, buffer.data(), buffer.size());
        if (length <= 0) return;
        std::vector<std::string> paths;
        {
            const std::lock_guard lock(mutex_);
            bool look_again = false;
            for (ssize_t at = 0; at < length;) {
                inotify_event event{};
                std::memcpy(&event, buffer.data() + at, sizeof event);
                const char* name = buffer.data() + at + sizeof event;
                at += static_cast<ssize_t>(sizeof event + event.len);
                if (const auto above = ancestor_of_.find(event.wd); above != ancestor_of_.end()) {
                    if (event.mask & IN_IGNORED) {
                        ancestor_of_.erase(above);
                        look_again = true;
                    } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                        look_again = true;  // perhaps the missing folder, or a folder on the way to it
                    }
                }
                const auto it = folder_of_.find(event.wd);
                if (it == folder_of_.end()) continue;
                const std::string folder = it->second;
                if (event.mask & IN_IGNORED) {
                    // The folder went: watch the one above it for its return.
                    folder_of_.erase(it);
                    look_again = look_again || wanted_.contains(folder);
                    paths.push_back(folder);
                } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                    paths.push_back(folder);
                } else if (event.len > 0) {
                    paths.push_back(folder + "/" + std::string(name));
                }
            }
            // A folder back again is reported as a whole: what was written
            // into it before its watch was set up is read all the same.
            if (look_again)
                for (std::string& folder : add_missing_locked()) paths.push_back(std::move(folder));
        }
        for (const std::string& path : paths) changed_(path);
    }

    const int inotify_;
    const int wake_;
    Changed changed_;
    std::mutex mutex_;
    std::set<std::string> wanted_;            // guarded by mutex_
    std::map<int, std::string> folder_of_;    // guarded by mutex_: watch descriptor -> wanted folder
    std::map<int, std::string> ancestor_of_;  // guarded by mutex_: watch descriptor -> folder above a missing one
    bool missing_ = false;                    // guarded by mutex_: a wanted folder is not watched
    std::chrono::steady_clock::time_point next_retry_;  // guarded by mutex_
    bool stopping_ = false;                             // guarded by mutex_
    std::thread thread_;                                // last: starts once the fields above exist
};

}  // namespace

Result<std::unique_ptr<FolderWatcher>> start_folder_watcher(FolderWatcher::Changed changed) {
    const int inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd < 0) return Error::make("Failed to watch folders", last_os_error());
    const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) {
        const Error error = Error::make("Failed to watch folders", last_os_error());
        ::close(inotify_fd);
        return error;
    }
    return std::unique_ptr<FolderWatcher>(std::make_unique<InotifyWatcher>(inotify_fd, wake_fd, std::move(changed)));
}

}  // namespace tessivo
