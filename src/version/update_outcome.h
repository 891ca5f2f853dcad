#pragma once
// From what the update endpoint sent (or why nothing came) to the check's
// outcome, and the log lines that report it.
#include <string>

#include "common/result.h"
#include "version/update_response.h"
#include "version/version.h"

namespace tessivo {

// A response that arrived: its status and (for statuses below 400) its body.
struct HttpReply {
    long status = 0;
    std::string body;
};

// Strips every leading "v" and compares with CURRENT_VERSION.
UpdateCheckOutcome decide_update(const UpdateResponse& response);

// A transport failure becomes "Network error: ...", a status of 400 or more
// "HTTP error: ...", an unreadable body "Parse error: ...".
UpdateCheckOutcome outcome_from_reply(const Result<HttpReply>& reply);

// "Update available", "Current version is up to date" or "Update check failed".
void log_update_outcome(const UpdateCheckOutcome& outcome);

}  // namespace tessivo
