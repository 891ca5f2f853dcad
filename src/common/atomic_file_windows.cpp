/*
 * Writes new content to a temporary file beside the target, so the target itself is touched only
 * by the final rename. atomic_write_file takes a TempFile through create_next_to, write_all, sync,
 * close_checked and move_over, in that order, and returns at the first error. After creation,
 * writing, flushing and renaming it asks the optional probe whether to go on, and a false answer
 * plays the part of a process that died there. Cleaning up after an early return is left to
 * TempFile's destructor.
 */
#include "common/atomic_file.h"

#include <windows.h>

#include <atomic>
#include <filesystem>

#include "common/utf8_path.h"
#include "common/wide_text.h"

namespace tessivo {
namespace {

// Only a name that is already taken uses up a try; other errors end the search at once.
constexpr int MAX_TEMP_NAME_TRIES = 100;

// Must run straight after the failed call, before another system call overwrites the thread's
// error code.
Error last_error() { return Error::make(windows_error_text(GetLastError())); }

Error interrupted() { return Error::make("Interrupted before completion"); }

std::filesystem::path folder_of(const std::filesystem::path& file) {
    // A bare name such as "a.json" has an empty parent path.
    const auto parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// The same words as on Linux, so operators and logs see one message for one cause.
Status check_writable(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Error::make("Is a directory");
    if (attributes & FILE_ATTRIBUTE_READONLY) return Error::make("Permission denied");
    return {};
}

// Owns the temporary file until it has replaced the target: on any early
// return it is closed and deleted, unless the process "died" (test probe).
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        close();
        if (!path_.empty() && !keep_) DeleteFileW(path_.c_str());
    }

    Status create_next_to(const std::filesystem::path& target) {
        // Shared by every TempFile in the process, so two writers never draw the same number,
        // while the process id keeps processes apart: ".a.json.tmp-412-0", then
        // ".a.json.tmp-412-1".
        static std::atomic<unsigned> counter{0};
        const auto folder = folder_of(target);
        const std::wstring stem = L"." + target.filename().wstring() + L".tmp-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-";
        for (int attempt = 0; attempt < MAX_TEMP_NAME_TRIES; ++attempt) {
            const auto candidate = folder / (stem + std::to_wstring(counter.fetch_add(1)));
            // CREATE_NEW fails on an existing name, so a leftover temporary file is skipped, not
            // overwritten.
            const HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                handle_ = h;
                path_ = candidate.wstring();
                return {};
            }
            if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return last_error();
        }
        return Error::make("File exists");
    }

    Status write_all(std::string_view content) {
        while (!content.empty()) {
            // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, content.data(), chunk, &written, nullptr)) return last_error();
            content.remove_prefix(written);
        }
        return {};
    }

    Status sync() { return FlushFileBuffers(handle_) ? Status{} : Status{last_error()}; }

    Status close_checked() {
        // The handle is forgotten before closing, so the destructor cannot close it a second time,
        // even after a failure.
        const HANDLE h = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) ? Status{} : Status{last_error()};
    }

    // WRITE_THROUGH: the call returns only once the new name is on disk.
    Status move_over(const std::filesystem::path& target) {
        if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return last_error();
        // The empty path tells the destructor that nothing is left to delete.
        path_.clear();
        return {};
    }

    void abandon() {
        keep_ = true;
        close();
    }

private:
    void close() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
    bool keep_ = false;
};

}  // namespace

Status atomic_write_file(const std::string& path, std::string_view content, const AtomicWriteProbe& probe) {
    const auto reached = [&](AtomicWriteStep step) { return !probe || probe(step); };
    const auto target = path_from_utf8(path);

    // Unreadable attributes are no error here: a target that does not exist yet takes this path
    // too.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (auto writable = check_writable(attributes); !writable) return writable;
    }

    TempFile temp;
    if (auto created = temp.create_next_to(target); !created) return created;
    if (!reached(AtomicWriteStep::TempCreated)) {
        temp.abandon();
        return interrupted();
    }
    if (auto written = temp.write_all(content); !written) return written;
    if (!reached(AtomicWriteStep::DataWritten)) {
        temp.abandon();
        return interrupted();
    }
    if (auto synced = temp.sync(); !synced) return synced;
    if (!reached(AtomicWriteStep::DataSynced)) {
        temp.abandon();
        return interrupted();
    }
    // The file was opened without sharing, so the rename would fail while its handle is open.
    if (auto closed = temp.close_checked(); !closed) return closed;
    if (auto moved = temp.move_over(target); !moved) return moved;
    // The target already holds the new content here, although the caller gets an error.
    if (!reached(AtomicWriteStep::Renamed)) return interrupted();
    return {};
}

}  // namespace tessivo
