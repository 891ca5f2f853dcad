#include "common/logging.h"

#include <spdlog/cfg/env.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

#include "common/log_text.h"

namespace tessivo::logs {
namespace {

// spdlog's own line, with the message's control characters written out: a
// file name holding a newline must not make one log line look like two.
class EscapingFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        const std::string_view payload(msg.payload.data(), msg.payload.size());
        if (!has_control_characters(payload)) return inner_->format(msg, dest);
        const std::string escaped = escape_control_characters(payload);
        spdlog::details::log_msg copy = msg;
        copy.payload = escaped;
        inner_->format(copy, dest);
        msg.color_range_start = copy.color_range_start;
        msg.color_range_end = copy.color_range_end;
    }
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<EscapingFormatter>(); }

private:
    std::unique_ptr<spdlog::formatter> inner_ = std::make_unique<spdlog::pattern_formatter>();
};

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
        sink->set_formatter(std::make_unique<EscapingFormatter>());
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
    sink->set_formatter(std::make_unique<EscapingFormatter>());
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
