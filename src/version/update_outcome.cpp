/*
 * Turns the result of an HTTPS request into an update outcome and words the log line for it.
 * outcome_from_reply filters out failures stage by stage, and just a parsed response reaches
 * decide_update, which compares versions.
 */
#include "version/update_outcome.h"

#include <string_view>

#include "common/logging.h"

namespace tessivo {
namespace {

UpdateCheckOutcome failed(std::string message) {
    return UpdateCheckOutcome{UpdateCheckOutcome::Failed{std::move(message)}};
}

}  // namespace

UpdateCheckOutcome decide_update(const UpdateResponse& response) {
    std::string_view latest = response.version;
    // The prefix has to go before the comparison: parse_version skips pieces that are not numbers,
    // so "v1.4.0" would be read as 4.0.0 instead of 1.4.0.
    while (!latest.empty() && latest.front() == 'v') { latest.remove_prefix(1); }
    if (!is_newer_version(latest, CURRENT_VERSION)) { return UpdateCheckOutcome{UpdateCheckOutcome::UpToDate{}}; }
    return UpdateCheckOutcome{UpdateCheckOutcome::Available{UpdateInfo{std::string(latest), response.download_url}}};
}

UpdateCheckOutcome outcome_from_reply(const Result<HttpReply>& reply) {
    if (!reply) { return failed("Network error: " + reply.error().message); }
    // Tested before parsing, since an error reply carries no body and would otherwise be reported
    // as a parse error.
    if (reply->status >= 400) { return failed("HTTP error: " + std::to_string(reply->status)); }
    auto response = parse_update_response(reply->body);
    if (!response) { return failed("Parse error: " + response.error().message); }
    return decide_update(*response);
}

void log_update_outcome(const UpdateCheckOutcome& outcome) {
    auto& log = logs::version();
    if (const auto* available = std::get_if<UpdateCheckOutcome::Available>(&outcome.v)) {
        log.info("Update available: {} -> {}", CURRENT_VERSION, available->info.latest_version);
    } else if (const auto* fail = std::get_if<UpdateCheckOutcome::Failed>(&outcome.v)) {
        log.warn("Update check failed: {}", fail->message);
    } else {
        log.info("Current version is up to date");
    }
}

}  // namespace tessivo
