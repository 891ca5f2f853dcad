#include <windows.h>

#include <algorithm>
#include <string>

#include "os/append_only_file.h"
#include "os/os_error.h"
#include "os/utf8_path.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

Error last_error() { return Error::make(last_os_error()); }

}  // namespace

struct AppendOnlyFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring path;  // to cut the file back: the append handle may not set its end
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
};

AppendOnlyFile::AppendOnlyFile(std::unique_ptr<Handle> handle, uint64_t size, bool mid_line)
    : handle_(std::move(handle)), size_(size), opened_mid_line_(mid_line) {}

AppendOnlyFile::~AppendOnlyFile() = default;

Result<std::unique_ptr<AppendOnlyFile>> AppendOnlyFile::open(const std::string& path) {
    auto handle = std::make_unique<Handle>();
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    handle->path = path_from_utf8(path).wstring();
    handle->file = CreateFileW(handle->path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) return last_error();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle->file, &size)) return last_error();
    char last = '\n';
    if (size.QuadPart > 0) {
        OVERLAPPED at{};
        const auto offset = static_cast<uint64_t>(size.QuadPart - 1);
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD read = 0;
        if (!ReadFile(handle->file, &last, 1, &read, &at) || read != 1) return last_error();
    }
    return std::unique_ptr<AppendOnlyFile>(
        new AppendOnlyFile(std::move(handle), static_cast<uint64_t>(size.QuadPart), last != '\n'));
}

Status AppendOnlyFile::append(std::string_view bytes) {
    const uint64_t before = size_;
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), size_t{1} << 30));
        if (!WriteFile(handle_->file, bytes.data(), chunk, &written, nullptr)) {
            const Error failed = last_error();
            if (size_ != before) (void)cut_back_to(before);
            return failed;
        }
        size_ += written;
        bytes.remove_prefix(written);
    }
    return {};
}

Status AppendOnlyFile::cut_back_to(uint64_t size) {
    // Left torn on failure: whoever opens the file next ends that line first.
    const HANDLE writer =
        CreateFileW(handle_->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writer == INVALID_HANDLE_VALUE) return last_error();
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool cut = SetFilePointerEx(writer, end, nullptr, FILE_BEGIN) && SetEndOfFile(writer);
    const Error failed = cut ? Error{} : last_error();
    CloseHandle(writer);
    if (!cut) return failed;
    size_ = size;
    return {};
}

Status AppendOnlyFile::sync() {
    if (!FlushFileBuffers(handle_->file)) return last_error();
    return {};
}

}  // namespace tessivo
