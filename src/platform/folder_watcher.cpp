// Linux: inotify, read by one thread that sleeps in poll() until something
// changes, so watching costs nothing while nothing does.
#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace tessivo {
namespace {

// A folder that is not there yet (a video folder created later) is looked for this often.
constexpr int kRetryMs = 2000;
// IN_ONLYDIR is a flag rather than an event: adding a watch on a path that is no folder fails, so
// it counts as missing.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Shared by the callers of watch() and the reading thread. Both change the watch list under
// mutex_, while changed_ is called with the mutex released, so a callback may itself call watch()
// without deadlock.
class InotifyWatcher final : public FolderWatcher {
public:
    InotifyWatcher(int inotify_fd, int wake_fd, Changed changed)
        : inotify_(inotify_fd), wake_(wake_fd), changed_(std::move(changed)), thread_([this] { run(); }) {}

    ~InotifyWatcher() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // Comes after stopping_ is set, so the woken thread finds it. Without the wake-up, a poll
        // with no timeout would leave join() waiting.
        poke();
        // The thread uses both descriptors until it returns, so they close only after the join.
        thread_.join();
        ::close(inotify_);
        ::close(wake_);
    }
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    void watch(const std::vector<std::string>& folders) override {
        {
            const std::lock_guard lock(mutex_);
            // The set drops folders named twice, as when both files lie in the same one.
            wanted_ = std::set<std::string>(folders.begin(), folders.end());
            for (auto it = folder_of_.begin(); it != folder_of_.end();) {
                if (wanted_.contains(it->second)) {
                    ++it;
                } else {
                    // The kernel answers a removal with IN_IGNORED for this descriptor; as the
                    // entry is erased here under the lock, read_events() skips that event and does
                    // not report the folder.
                    inotify_rm_watch(inotify_, it->first);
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
        // The result can be ignored: a non-blocking eventfd refuses the write only when its
        // counter is nearly full, and then it is readable already.
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }

    // The _locked suffix means that the caller holds mutex_.
    bool watched_locked(const std::string& folder) const {
        return std::any_of(folder_of_.begin(), folder_of_.end(), [&](const auto& e) { return e.second == folder; });
    }

    // Returns the folders newly watched.
    std::vector<std::string> add_missing_locked() {
        std::vector<std::string> added;
        // Worked out afresh on each pass, so it falls back to false once every wanted folder is
        // watched.
        missing_ = false;
        for (const std::string& folder : wanted_) {
            if (watched_locked(folder)) continue;
            const int wd = inotify_add_watch(inotify_, folder.c_str(), kEvents);
            if (wd < 0) {
                // Any failure counts, a lack of permission as much as an absent folder, and is
                // tried again at the next timeout.
                missing_ = true;
                continue;
            }
            folder_of_[wd] = folder;
            added.push_back(folder);
        }
        return added;
    }

    void run() {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
        for (;;) {
            bool retry = false;
            {
                const std::lock_guard lock(mutex_);
                if (stopping_) return;
                retry = missing_;
            }
            std::array<pollfd, 2> fds{pollfd{inotify_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
            // With a folder missing this returns after 2000 ms at the latest; otherwise -1 sleeps
            // until an event or a poke.
            const int ready = ::poll(fds.data(), fds.size(), retry ? kRetryMs : -1);
            // After an interrupting signal both revents are still zero, so the pass does nothing
            // and polls again. Other errors end the thread.
            if (ready < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) {
                uint64_t count = 0;
                // Reading resets the counter to zero, however many pokes it holds; left unread, it
                // would make each later poll return at once.
                [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
            }
            // Only a poll with the retry timeout can end this way.
            if (ready == 0) {
                std::vector<std::string> appeared;
                {
                    const std::lock_guard lock(mutex_);
                    appeared = add_missing_locked();
                }
                for (const std::string& folder : appeared) changed_(folder);
            }
            if (fds[0].revents & POLLIN) read_events(buffer);
        }
    }

    void read_events(std::array<char, 64 * 1024>& buffer) {
        // Events that do not fit stay queued, and the next poll returns at once for them.
        const ssize_t length = ::read(inotify_, buffer.data(), buffer.size());
        if (length <= 0) return;
        std::vector<std::string> paths;
        {
            const std::lock_guard lock(mutex_);
            for (ssize_t at = 0; at < length;) {
                inotify_event event{};
                std::memcpy(&event, buffer.data() + at, sizeof event);
                const char* name = buffer.data() + at + sizeof event;
                // Advances before the checks below, so that continue moves on to the next event.
                // The length includes the name's zero padding: "a.mp4" padded to 16 bytes after
                // the 16-byte header moves on by 32.
                at += static_cast<ssize_t>(sizeof event + event.len);
                const auto it = folder_of_.find(event.wd);
                if (it == folder_of_.end()) continue;
                // A copy, since erasing the entry below would destroy the string it refers to.
                const std::string folder = it->second;
                if (event.mask & IN_IGNORED) {
                    // The folder went: look for it again until it is back.
                    folder_of_.erase(it);
                    // run() reads this at the top of its loop, so the next poll already has the
                    // retry timeout.
                    missing_ = missing_ || wanted_.contains(folder);
                    paths.push_back(folder);
                } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                    paths.push_back(folder);
                } else if (event.len > 0) {
                    paths.push_back(folder + "/" + std::string(name));
                }
            }
        }
        for (const std::string& path : paths) changed_(path);
    }

    const int inotify_;
    const int wake_;
    Changed changed_;
    std::mutex mutex_;
    std::set<std::string> wanted_;          // guarded by mutex_
    std::map<int, std::string> folder_of_;  // guarded by mutex_: watch descriptor -> folder
    bool missing_ = false;                  // guarded by mutex_: a wanted folder is not watched
    bool stopping_ = false;                 // guarded by mutex_
    std::thread thread_;                    // last: starts once the fields above exist
};

}  // namespace

Result<std::unique_ptr<FolderWatcher>> start_folder_watcher(FolderWatcher::Changed changed) {
    const int inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd < 0) return Error::make("Failed to watch folders", std::strerror(errno));
    const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) {
        // Built before close(), which may overwrite errno.
        const Error error = Error::make("Failed to watch folders", std::strerror(errno));
        ::close(inotify_fd);
        return error;
    }
    // From here the watcher owns both descriptors and closes them in its destructor.
    return std::unique_ptr<FolderWatcher>(std::make_unique<InotifyWatcher>(inotify_fd, wake_fd, std::move(changed)));
}

}  // namespace tessivo
