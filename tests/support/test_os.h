#pragma once
// What the tests need from the system that only POSIX has, and the one place
// that says which system runs them: a test about file modes, symlinks or
// FIFOs skips on Windows with its reason instead of faking the feature.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tessivo::test {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Reasons for skipping on Windows, said once.
inline constexpr const char* kNoModeBits = "Windows files carry a read-only flag, not POSIX mode bits or a umask";
inline constexpr const char* kNoSymlinks = "creating symlinks on Windows needs a privilege kiosks do not have";
inline constexpr const char* kNoFifos = "Windows has no FIFOs in its file system";
inline constexpr const char* kNoInvalidUtf8Names = "Windows names are UTF-16: no file name is invalid UTF-8 there";

#define TESSIVO_SKIP_ON_WINDOWS(reason) \
    if (::tessivo::test::kWindows) GTEST_SKIP() << (reason)

inline bool running_as_root() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

inline std::int64_t current_process_id() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return ::getpid();
#endif
}

// The id of a process that has ended: a child started and waited for.
inline std::int64_t finished_process_id() {
#ifdef _WIN32
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    wchar_t command[] = L"cmd.exe /c exit 0";
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process))
        return 0;
    WaitForSingleObject(process.hProcess, INFINITE);
    const std::int64_t id = process.dwProcessId;
    // The handles go too: an open handle keeps a finished process known.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return id;
#else
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
#endif
}

// A FIFO at `path` with nothing at its other end; false where there are none.
inline bool make_fifo(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

// A FIFO at `path` and a writer end that stays open without writing; the
// writer's descriptor, or nullopt where there are no FIFOs.
inline std::optional<int> make_fifo_with_idle_writer(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return std::nullopt;
#else
    if (::mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
    return ::open(path.c_str(), O_RDWR | O_NONBLOCK);
#endif
}

}  // namespace tessivo::test
