/*
 * Checks for files and reads them whole through the Windows API, widening paths and turning error
 * codes into message text. Content is returned only if all of it is valid UTF-8.
 */
#include "config/text_file.h"

#include <windows.h>

#include "common/utf8.h"
#include "common/wide_text.h"

namespace tessivo {

bool file_exists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

Result<std::string> read_text_file(const std::string& path) {
    // Full sharing lets other programs write, rename or delete the file while it is being read
    // here.
    const HANDLE h =
        CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Error::make(windows_error_text(GetLastError()));
    std::string content;
    char buffer[16 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            // Fetched before CloseHandle, which may replace the thread's last error.
            const DWORD code = GetLastError();
            CloseHandle(h);
            return Error::make(windows_error_text(code));
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0) break;
        content.append(buffer, n);
    }
    CloseHandle(h);
    // Checked on the whole text, since a multi-byte character may be split between two chunks.
    if (!is_valid_utf8(content)) return Error::make("stream did not contain valid UTF-8");
    return content;
}

}  // namespace tessivo
