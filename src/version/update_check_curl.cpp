#include <exception>
#include <thread>
#include <utility>

#include "common/logging.h"
#include "version/https_get.h"
#include "version/update_check.h"
#include "version/update_endpoint.h"
#include "version/update_outcome.h"

namespace tessivo {

UpdateCheckOutcome check_for_updates_at(const UpdateCheckTarget& target) {
    logs::version().info("Checking for updates at {}... (current version: {})", target.url, CURRENT_VERSION);
    HttpsGetRequest request;
    request.url = target.url;
    request.ca_file = target.ca_file;
    request.read_idle_limit = target.read_idle_limit;
    request.write_idle_limit = target.write_idle_limit;
    request.headers = {"User-Agent: Tessivo/" + std::string(CURRENT_VERSION), "Accept: application/json"};
    UpdateCheckOutcome outcome = outcome_from_reply(https_get(request));
    log_update_outcome(outcome);
    return outcome;
}

UpdateCheckOutcome check_for_updates() { return check_for_updates_at(UpdateCheckTarget{update_url(), update_ca_file()}); }

void start_update_check(std::shared_ptr<UpdateChannel> channel) {
    try {
        std::thread([channel = std::move(channel)] {
            try {
                channel->send(check_for_updates());
            } catch (const std::exception& e) {
                // Only an exhausted process gets here; the kiosk goes on without the check.
                channel->send(UpdateCheckOutcome{UpdateCheckOutcome::Failed{std::string("Network error: ") + e.what()}});
            }
        }).detach();
    } catch (const std::exception& e) {
        logs::version().error("Failed to start update check: {}", e.what());
    }
}

}  // namespace tessivo
