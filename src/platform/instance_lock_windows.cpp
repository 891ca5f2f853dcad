#include "platform/instance_lock.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "os/os_error.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

// A named mutex per working folder, in the session's namespace: the system
// destroys it with its last handle, so a crash leaves nothing that blocks
// the next start. A small named mapping beside it holds the holder's process
// id, to name it.
class FolderMutex final : public InstanceLock {
public:
    FolderMutex(HANDLE mutex, HANDLE holder) : mutex_(mutex), holder_(holder) {}
    ~FolderMutex() override {
        if (holder_) CloseHandle(holder_);
        CloseHandle(mutex_);
    }
    FolderMutex(const FolderMutex&) = delete;
    FolderMutex& operator=(const FolderMutex&) = delete;

private:
    HANDLE mutex_;
    HANDLE holder_;
};

std::wstring working_folder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(n, L'\0');
    folder.resize(GetCurrentDirectoryW(n, folder.data()));
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    // Windows' folder names compare without case.
    if (!folder.empty()) CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
    return folder;
}

// Object names may not hold a backslash: a hash of the folder names it.
std::wstring object_name(const std::wstring& folder, const wchar_t* suffix) {
    uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const wchar_t c : folder) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ULL;
    }
    wchar_t hex[17];
    swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return std::wstring(L"Local\\Tessivo-") + hex + suffix;
}

HANDLE publish_holder(const std::wstring& name) {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), name.c_str());
    if (!mapping) return nullptr;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
        *static_cast<volatile DWORD*>(view) = GetCurrentProcessId();
        UnmapViewOfFile(view);
    }
    return mapping;
}

DWORD read_holder(const std::wstring& name) {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!mapping) return 0;
    DWORD pid = 0;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
        pid = *static_cast<const volatile DWORD*>(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return pid;
}

}  // namespace

Result<std::unique_ptr<InstanceLock>> lock_working_folder() {
    const std::wstring folder = working_folder();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, object_name(folder, L"").c_str());
    if (!mutex) return Error::make("Failed to lock the working folder", last_os_error());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        const DWORD pid = read_holder(object_name(folder, L"-holder"));
        return Error::make("Tessivo is already running in this folder" +
                           (pid ? " (process " + std::to_string(pid) + ")" : std::string()));
    }
    return std::unique_ptr<InstanceLock>(
        std::make_unique<FolderMutex>(mutex, publish_holder(object_name(folder, L"-holder"))));
}

}  // namespace tessivo
