// Windows: ReadDirectoryChangesW on each folder, overlapped, read by one
// thread that sleeps in WaitForMultipleObjects until something changes, so
// watching costs nothing while nothing does.
#include "os/folder_watcher.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "os/os_error.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

// A folder that is not there (a video folder created later, a folder deleted
// and made again) is looked for this often.
constexpr DWORD kRetryMs = 1000;
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                          FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;
constexpr DWORD kBufferBytes = 64 * 1024;
// Watched folders are looked at this often for having been deleted.
constexpr DWORD kCheckMs = 2000;

// One watched folder: its handle, the pending read and the buffer it fills.
struct Folder {
    std::string path;
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped{};
    std::vector<DWORD> buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));  // DWORD-aligned records
    bool pending = false;

    ~Folder() {
        if (handle != INVALID_HANDLE_VALUE) {
            CancelIoEx(handle, &overlapped);
            if (pending) {
                DWORD ignored = 0;
                GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
            }
            CloseHandle(handle);
        }
        if (event) CloseHandle(event);
    }

    bool open() {
        handle = CreateFileW(widen(path).c_str(), FILE_LIST_DIRECTORY,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return event && read();
    }

    // A deleted folder whose handle is still open stays "delete pending": it
    // reports nothing more, and no folder of that name can be made until the
    // handle is closed.
    bool gone() const {
        FILE_STANDARD_INFO info{};
        if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) || info.DeletePending)
            return true;
        // A folder pending deletion can no longer be opened by its name.
        const HANDLE again = CreateFileW(widen(path).c_str(), FILE_LIST_DIRECTORY,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (again == INVALID_HANDLE_VALUE) return true;
        CloseHandle(again);
        return false;
    }

    bool read() {
        ResetEvent(event);
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        pending = ReadDirectoryChangesW(handle, buffer.data(), kBufferBytes, FALSE, kFilter, nullptr, &overlapped,
                                        nullptr) != 0;
        return pending;
    }
};

class DirectoryChangesWatcher final : public FolderWatcher {
public:
    DirectoryChangesWatcher(HANDLE wake, Changed changed)
        : wake_(wake), changed_(std::move(changed)), thread_([this] { run(); }) {}

    ~DirectoryChangesWatcher() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        SetEvent(wake_);
        thread_.join();
        CloseHandle(wake_);
    }
    DirectoryChangesWatcher(const DirectoryChangesWatcher&) = delete;
    DirectoryChangesWatcher& operator=(const DirectoryChangesWatcher&) = delete;

    // Only the watcher's thread opens and closes folders (an overlapped read
    // ends with the thread that asked for it): this names them, wakes it and
    // waits until it watches them, so that any change after this returns is seen.
    void watch(const std::vector<std::string>& folders) override {
        std::unique_lock lock(mutex_);
        wanted_ = std::set<std::string>(folders.begin(), folders.end());
        const unsigned long long request = ++requested_;
        SetEvent(wake_);
        applied_changed_.wait(lock, [&] { return applied_ >= request || stopped_; });
    }

private:
    // Returns the folders newly watched.
    std::vector<std::string> update_folders(const std::set<std::string>& wanted) {
        next_retry_ = GetTickCount64() + kRetryMs;
        std::erase_if(watched_, [&](const auto& f) { return !wanted.contains(f->path); });
        std::vector<std::string> added;
        missing_ = false;
        for (const std::string& path : wanted) {
            if (std::any_of(watched_.begin(), watched_.end(), [&](const auto& f) { return f->path == path; })) continue;
            auto folder = std::make_unique<Folder>();
            folder->path = path;
            if (!folder->open()) {
                missing_ = true;
                continue;
            }
            watched_.push_back(std::move(folder));
            added.push_back(path);
        }
        return added;
    }

    void run() {
        std::set<std::string> wanted;
        unsigned long long applied = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (stopping_) break;
                if (requested_ != applied) {
                    wanted = wanted_;
                    applied = requested_;
                    lock.unlock();
                    update_folders(wanted);  // the caller knows what it asked for
                    lock.lock();
                    applied_ = applied;
                    applied_changed_.notify_all();
                }
            }
            std::vector<HANDLE> handles{wake_};
            for (const auto& f : watched_) handles.push_back(f->event);
            const DWORD count = static_cast<DWORD>(std::min<size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS));
            // A watched folder deleted by a program that holds no handle on it
            // sends nothing while ours keeps it pending: looked at every few seconds.
            ULONGLONG due = watched_.empty() ? ULLONG_MAX : next_check_;
            if (missing_) due = std::min(due, next_retry_);
            DWORD timeout = INFINITE;
            if (due != ULLONG_MAX) {
                const ULONGLONG now = GetTickCount64();
                timeout = now >= due ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(due - now, kCheckMs));
            }
            const DWORD ready = WaitForMultipleObjects(count, handles.data(), FALSE, timeout);
            if (ready > WAIT_OBJECT_0 && ready < WAIT_OBJECT_0 + count) {
                read_events(ready - WAIT_OBJECT_0 - 1);
            } else if (ready == WAIT_FAILED) {
                break;
            }
            // Due whatever else keeps arriving: changes elsewhere must not put off the look.
            // A folder back again is reported as a whole, so that what was
            // written into it before it was opened again is read all the same.
            if (GetTickCount64() >= next_check_) close_gone_folders();
            if (missing_ && GetTickCount64() >= next_retry_) {
                for (const std::string& folder : update_folders(wanted)) changed_(folder);
            }
        }
        watched_.clear();
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        applied_changed_.notify_all();
    }

    void close_gone_folders() {
        next_check_ = GetTickCount64() + kCheckMs;
        std::vector<std::string> went;
        std::erase_if(watched_, [&](const auto& f) {
            if (!f->gone()) return false;
            went.push_back(f->path);
            return true;
        });
        if (went.empty()) return;
        missing_ = true;
        for (const std::string& path : went) changed_(path);
    }

    void read_events(size_t index) {
        Folder& folder = *watched_[index];
        DWORD length = 0;
        folder.pending = false;
        std::vector<std::string> paths;
        const bool ok = GetOverlappedResult(folder.handle, &folder.overlapped, &length, FALSE) != 0;
        if (ok && length == 0) {
            paths.push_back(folder.path);  // too many changes for the buffer: the folder as a whole
        } else if (ok) {
            const auto* bytes = reinterpret_cast<const char*>(folder.buffer.data());
            for (DWORD at = 0;;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes + at);
                paths.push_back(folder.path + "/" +
                                narrow(std::wstring_view(info->FileName, info->FileNameLength / sizeof(WCHAR))));
                if (info->NextEntryOffset == 0) break;
                at += info->NextEntryOffset;
            }
        }
        if (!ok || folder.gone() || !folder.read()) {
            // The folder went (or cannot be read): its handle is closed, so that
            // it can be made again, and it is looked for until it is back.
            paths.push_back(folder.path);
            watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(index));
            missing_ = true;
        }
        for (const std::string& path : paths) changed_(path);
    }

    const HANDLE wake_;  // auto-reset
    Changed changed_;
    std::mutex mutex_;
    std::condition_variable applied_changed_;
    std::set<std::string> wanted_;      // guarded by mutex_
    unsigned long long requested_ = 0;  // guarded by mutex_: watch() calls so far
    unsigned long long applied_ = 0;    // guarded by mutex_: those the thread has carried out
    bool stopping_ = false;             // guarded by mutex_
    bool stopped_ = false;              // guarded by mutex_: the thread has ended
    // The thread's own: the folders watched, and whether a wanted one is not.
    std::vector<std::unique_ptr<Folder>> watched_;
    bool missing_ = false;
    ULONGLONG next_retry_ = 0;  // when missing folders are looked for next
    ULONGLONG next_check_ = 0;  // when watched folders are looked at for having gone
    std::thread thread_;        // last: starts once the fields above exist
};

}  // namespace

Result<std::unique_ptr<FolderWatcher>> start_folder_watcher(FolderWatcher::Changed changed) {
    const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake) return Error::make("Failed to watch folders", last_os_error());
    return std::unique_ptr<FolderWatcher>(std::make_unique<DirectoryChangesWatcher>(wake, std::move(changed)));
}

}  // namespace tessivo
