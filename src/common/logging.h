#pragma once
// One process-wide logger on standard error with four targets. The level filter
// comes from SPDLOG_LEVEL (default info), e.g. SPDLOG_LEVEL=debug or
// SPDLOG_LEVEL=info,tessivo::player=debug.
#include <spdlog/spdlog.h>

#include "common/result.h"

namespace tessivo::logs {

void init();  // idempotent; safe to call from tests

// Sends every logger's lines to `sink` as well. Call at start-up, before other threads log.
void add_sink(const spdlog::sink_ptr& sink);

spdlog::logger& core();     // "tessivo"
spdlog::logger& player();   // "tessivo::player"
spdlog::logger& ui();       // "tessivo::ui"
spdlog::logger& version();  // "tessivo::version"

// The line after a failure's own error line: "  caused by: " and the error's
// cause (a reader position, an OS or decoder reason), when it has one.
void log_cause(spdlog::logger& log, const Error& error);

}  // namespace tessivo::logs
