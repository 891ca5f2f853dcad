#include "os/os_error.h"

#include <windows.h>

#include "os/wide_text.h"

namespace tessivo {

std::string os_error(unsigned long code) {
    // The same words as on Linux for the causes operators meet most, so one
    // cause reads the same in every log.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_DIRECTORY: return "Is a directory";
        default: break;
    }
    // WinHTTP's codes (12000 to 12999) have their messages in its own module,
    // not in the system's table; it is asked only once something loaded it.
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const HMODULE winhttp = code >= 12000 && code < 13000 ? GetModuleHandleW(L"winhttp.dll") : nullptr;
    if (winhttp) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(flags, winhttp, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? narrow(std::wstring_view(text, n)) : "Windows error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

std::string last_os_error() { return os_error(GetLastError()); }

}  // namespace tessivo
