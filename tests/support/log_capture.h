#pragma once
// Log capture for the tests: what one logger target wrote while it ran.
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/logging.h"

namespace tessivo::test {

// Collects one log target's lines (the player's by default) for the lifetime
// of the object, down to `level` when given (the target's level comes back
// after). Lines are "level message\n" by default; `pattern` changes that.
class LogCapture {
public:
    explicit LogCapture(spdlog::logger& (*target)() = &logs::player,
                        std::optional<spdlog::level::level_enum> level = std::nullopt,
                        const std::string& pattern = "%l %v")
        : target_(target), sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
        logs::init();
        // "\n" on every system (spdlog ends lines with "\r\n" on Windows).
        sink_->set_formatter(
            std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, "\n"));
        target_().sinks().push_back(sink_);
        previous_level_ = target_().level();
        if (level) target_().set_level(*level);
    }
    ~LogCapture() {
        auto& sinks = target_().sinks();
        std::erase(sinks, sink_);
        target_().set_level(previous_level_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const { return sink_->last_formatted(); }
    // The lines without their line ends.
    std::vector<std::string> messages() const {
        std::vector<std::string> out = lines();
        for (auto& l : out)
            if (!l.empty() && l.back() == '\n') l.pop_back();
        return out;
    }
    bool contains(std::string_view part) const {
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    int count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines()) n += (l == line || l == line + "\n") ? 1 : 0;
        return n;
    }

private:
    spdlog::logger& (*target_)();
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    spdlog::level::level_enum previous_level_ = spdlog::level::info;
};

}  // namespace tessivo::test
