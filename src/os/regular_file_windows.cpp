#include <windows.h>

#include "os/os_error.h"
#include "os/regular_file.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

Error last_error() { return Error::make(last_os_error()); }

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

}  // namespace

std::string too_large_text(uint64_t size, uint64_t max_bytes) {
    return "File too large: " + std::to_string(size) + " bytes, at most " + std::to_string(max_bytes);
}

bool file_exists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

Result<std::string> read_regular_file(const std::string& path, uint64_t max_bytes) {
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    // The same words as on Linux, so operators and logs see one message for one cause.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Error::make("Is a directory");
    Handle file;
    // A pipe with no free instance fails here rather than waiting; device
    // names (CON, NUL, COM1) open but are refused below by their type.
    file.h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) return last_error();
    switch (GetFileType(file.h)) {
        case FILE_TYPE_DISK: break;
        case FILE_TYPE_PIPE: return Error::make("Not a regular file (a pipe)");
        case FILE_TYPE_CHAR: return Error::make("Not a regular file (a device)");
        default: return Error::make("Not a regular file");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size)) return last_error();
    if (static_cast<uint64_t>(size.QuadPart) > max_bytes)
        return Error::make(too_large_text(static_cast<uint64_t>(size.QuadPart), max_bytes));

    std::string content;
    content.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[64 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.h, buffer, sizeof buffer, &n, nullptr)) return last_error();
        if (n == 0) break;
        if (content.size() + n > max_bytes) return Error::make(too_large_text(content.size() + n, max_bytes));
        content.append(buffer, n);
    }
    return content;
}

}  // namespace tessivo
