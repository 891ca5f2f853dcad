#include "platform/log_file.h"

#include <spdlog/sinks/rotating_file_sink.h>

#include "common/logging.h"

namespace tessivo {

void open_log_file() {
    constexpr size_t MAX_BYTES = 10 * 1024 * 1024;
    constexpr size_t KEPT_OLD_FILES = 1;  // tessivo.1.log
    try {
        logs::add_sink(
            std::make_shared<spdlog::sinks::rotating_file_sink_mt>("tessivo.log", MAX_BYTES, KEPT_OLD_FILES));
    } catch (const spdlog::spdlog_ex& e) { logs::core().error("Failed to open tessivo.log: {}", e.what()); }
}

}  // namespace tessivo
