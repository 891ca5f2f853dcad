/*
 * Adds a rotating file to the shared logger and keeps a second logger on the same sink, so both
 * write through one object that handles locking and rotation. Until open_log_file() has succeeded,
 * copy_to_log_file() does nothing.
 */
#include "platform/log_file.h"

#include <spdlog/sinks/rotating_file_sink.h>

#include "common/logging.h"

namespace tessivo {
namespace {

// The file alone, for lines that already went to standard error.
std::shared_ptr<spdlog::logger> file_only;

}  // namespace

void open_log_file() {
    constexpr size_t MAX_BYTES = 10 * 1024 * 1024;
    constexpr size_t KEPT_OLD_FILES = 1;  // tessivo.1.log
    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>("tessivo.log", MAX_BYTES, KEPT_OLD_FILES);
        logs::add_sink(sink);
        file_only = std::make_shared<spdlog::logger>("tessivo", sink);
    } catch (const spdlog::spdlog_ex& e) { logs::core().error("Failed to open tessivo.log: {}", e.what()); }
}

void copy_to_log_file(const std::string& line) {
    if (file_only) {
        file_only->error("{}", line);
        // Flushed at once, because the process may end right after this line.
        file_only->flush();
    }
}

}  // namespace tessivo
