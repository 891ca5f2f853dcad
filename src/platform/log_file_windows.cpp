#include "platform/log_file.h"

#include <windows.h>

#include <spdlog/sinks/rotating_file_sink.h>

#include <vector>

#include "common/logging.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

// The file alone, for lines that already went to standard error.
std::shared_ptr<spdlog::logger> file_only;
std::string location;

std::wstring environment(const wchar_t* name) {
    std::vector<wchar_t> value(MAX_PATH);
    DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n >= value.size()) {
        value.resize(n);
        n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    }
    return n > 0 && n < value.size() ? std::wstring(value.data(), n) : std::wstring();
}

std::wstring full_path(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
    out.resize(written);
    return out;
}

}  // namespace

void open_log_file() {
    constexpr size_t MAX_BYTES = 10 * 1024 * 1024;
    constexpr size_t KEPT_OLD_FILES = 1;  // tessivo.1.log
    // The working folder first: beside the files it is about.
    std::vector<std::wstring> candidates{L"tessivo.log"};
    for (const wchar_t* base : {L"ProgramData", L"LOCALAPPDATA"}) {
        if (const std::wstring folder = environment(base); !folder.empty()) {
            const std::wstring ours = folder + L"\\Tessivo";
            CreateDirectoryW(ours.c_str(), nullptr);  // already there, or the open below says why not
            candidates.push_back(ours + L"\\tessivo.log");
        }
    }
    std::vector<std::string> failures;
    for (const std::wstring& candidate : candidates) {
        const std::string path = narrow(full_path(candidate));
        try {
            // Relative where it can be: the narrow name passes the code page.
            const std::string opened = candidate == candidates.front() ? narrow(candidate) : path;
            auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(opened, MAX_BYTES, KEPT_OLD_FILES);
            logs::add_sink(sink);
            file_only = std::make_shared<spdlog::logger>("tessivo", sink);
            location = path;
            break;
        } catch (const spdlog::spdlog_ex& e) { failures.push_back(path + ": " + e.what()); }
    }
    // Said once the file is open, so it is in the file too.
    for (const std::string& failure : failures) logs::core().error("Failed to open log file {}", failure);
    if (!location.empty() && !failures.empty()) logs::core().info("Log file: {}", location);
}

void copy_to_log_file(const std::string& line) {
    if (file_only) {
        file_only->error("{}", line);
        // Flushed at once, because the process may end right after this line.
        file_only->flush();
    }
}

std::string log_file_location() { return location; }

}  // namespace tessivo
