#include "common/logging.h"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

namespace tessivo::logs {
namespace {

std::shared_ptr<spdlog::logger> make(const std::string& name, const spdlog::sink_ptr& sink) {
    auto logger = std::make_shared<spdlog::logger>(name, sink);
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::trace);  // tests and operators read the log live
    spdlog::register_logger(logger);
    return logger;
}

struct Loggers {
    std::shared_ptr<spdlog::logger> core, player, ui, version;
    Loggers() {
        // Colour only on a terminal; SPDLOG_COLOR is not consulted by spdlog itself.
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        core = make("tessivo", sink);
        player = make("tessivo::player", sink);
        ui = make("tessivo::ui", sink);
        version = make("tessivo::version", sink);
        spdlog::set_default_logger(core);
        spdlog::set_level(spdlog::level::info);
        spdlog::cfg::load_env_levels();  // SPDLOG_LEVEL
    }
};

// Never destroyed: detached threads (the update check) may still log while
// the process exits.
Loggers& loggers() {
    static Loggers* instance = new Loggers;
    return *instance;
}

}  // namespace

void init() { (void)loggers(); }

void add_sink(const spdlog::sink_ptr& sink) {
    Loggers& all = loggers();
    for (const auto& logger : {all.core, all.player, all.ui, all.version}) logger->sinks().push_back(sink);
}
spdlog::logger& core() { return *loggers().core; }
spdlog::logger& player() { return *loggers().player; }
spdlog::logger& ui() { return *loggers().ui; }
spdlog::logger& version() { return *loggers().version; }

void log_cause(spdlog::logger& log, const Error& error) {
    if (!error.cause.empty()) log.error("  caused by: {}", error.cause);
}

}  // namespace tessivo::logs
