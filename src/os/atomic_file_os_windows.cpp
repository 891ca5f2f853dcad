#include "os/atomic_file_os.h"

#include <windows.h>

#include <atomic>

#include "os/os_error.h"
#include "os/utf8_path.h"
#include "os/wide_text.h"

namespace tessivo::atomic_os {
namespace {

constexpr int MAX_TEMP_NAME_TRIES = 100;

Error last_error() { return Error::make(last_os_error()); }

}  // namespace

ProcessId current_process() { return GetCurrentProcessId(); }

bool process_running(ProcessId id) {
    if (id == GetCurrentProcessId()) return true;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // exists, but not ours to ask
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// Windows kiosks keep their files in a plain folder: a link is replaced as
// the file it is, which MoveFileExW does.
Result<std::filesystem::path> final_target(const std::string& path) { return path_from_utf8(path); }

bool is_plain_file(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool remove_file(const std::filesystem::path& path) { return DeleteFileW(path.c_str()) != 0; }

// MOVEFILE_WRITE_THROUGH has already waited for the new name to reach the disk.
Status sync_folder(const std::filesystem::path&) { return {}; }

struct TempFile::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::filesystem::path path;
    bool keep = false;

    void close() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
};

TempFile::TempFile() : state_(std::make_unique<State>()) {}

TempFile::~TempFile() {
    state_->close();
    if (!state_->path.empty() && !state_->keep) DeleteFileW(state_->path.c_str());
}

// The same words as on Linux, so operators and logs see one message for one cause.
Status TempFile::check_target(const std::filesystem::path& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Error::make("Is a directory");
    if (attributes & FILE_ATTRIBUTE_READONLY) return Error::make("Permission denied");
    return {};
}

Status TempFile::create(const std::filesystem::path& folder, const std::string& stem) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < MAX_TEMP_NAME_TRIES; ++attempt) {
        const auto candidate = folder / path_from_utf8(stem + std::to_string(counter.fetch_add(1)));
        const HANDLE h =
            CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return last_error();
        }
        state_->handle = h;
        state_->path = candidate;
        return {};
    }
    return Error::make("File exists");
}

Status TempFile::write_all(std::string_view content) {
    while (!content.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<size_t>(content.size(), size_t{1} << 30));
        DWORD written = 0;
        if (!WriteFile(state_->handle, content.data(), chunk, &written, nullptr)) return last_error();
        content.remove_prefix(written);
    }
    return {};
}

Status TempFile::sync() { return FlushFileBuffers(state_->handle) ? Status{} : Status{last_error()}; }

Status TempFile::close_checked() {
    const HANDLE h = state_->handle;
    state_->handle = INVALID_HANDLE_VALUE;
    return CloseHandle(h) ? Status{} : Status{last_error()};
}

// rename() will not replace an existing file here; WRITE_THROUGH returns only
// once the new name is on disk.
Status TempFile::replace(const std::filesystem::path& target) {
    if (!MoveFileExW(state_->path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_error();
    state_->path.clear();
    return {};
}

void TempFile::abandon() {
    state_->keep = true;
    state_->close();
}

}  // namespace tessivo::atomic_os
