/*
 * Loads a DLL from the executable's own folder and returns the address of one named export, or an
 * error carrying the Windows error text.
 */
#include "platform/module_loader.h"

#include <windows.h>

#include <string>

#include "common/wide_text.h"

namespace tessivo {

Result<void*> load_module_entry(const char* file, const char* entry) {
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) return Error::make(std::string("Failed to load ") + file, windows_error_text(GetLastError()));
        // A result equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 characters and so on, until the path fits with its terminator.
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    // The + 1 keeps the trailing separator, so the file name can be appended directly.
    const std::wstring path = exe.substr(0, exe.find_last_of(L"\\/") + 1) + widen(file);
    // Only the named file: no search of PATH or the working folder.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return Error::make(std::string("Failed to load ") + file, windows_error_text(GetLastError()));
    FARPROC symbol = GetProcAddress(module, entry);
    if (!symbol) return Error::make(std::string("Failed to load ") + file, windows_error_text(GetLastError()));
    return reinterpret_cast<void*>(symbol);
}

}  // namespace tessivo
