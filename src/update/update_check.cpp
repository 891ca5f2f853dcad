#include <exception>
#include <thread>
#include <utility>

#include "common/logging.h"
#include "net/https_get.h"
#include "update/update_check.h"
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
    request.abort = target.abort;
    UpdateCheckOutcome outcome = outcome_from_reply(https_get(request));
    // Aborted only when the program ends: that outcome is discarded unseen.
    if (!target.abort || !target.abort->load()) log_update_outcome(outcome);
    return outcome;
}

void UpdateCheckThread::start(std::shared_ptr<UpdateChannel> channel) {
    start(std::move(channel), UpdateCheckTarget{update_url(), update_ca_file()});
}

void UpdateCheckThread::start(std::shared_ptr<UpdateChannel> channel, UpdateCheckTarget target) {
    if (shared_) return;
    auto shared = std::make_shared<Shared>();
    target.abort = shared->abort;
    try {
        thread_ = std::thread([shared, channel = std::move(channel), target = std::move(target)] {
            try {
                UpdateCheckOutcome outcome = check_for_updates_at(target);
                if (!shared->abort->load()) channel->send(std::move(outcome));
            } catch (const std::exception& e) {
                // Only an exhausted process gets here; the kiosk goes on without the check.
                channel->send(
                    UpdateCheckOutcome{UpdateCheckOutcome::Failed{std::string("Network error: ") + e.what()}});
            }
            const std::lock_guard lock(shared->mutex);
            shared->finished = true;
            shared->changed.notify_all();
        });
        shared_ = std::move(shared);
    } catch (const std::exception& e) { logs::version().error("Failed to start update check: {}", e.what()); }
}

bool UpdateCheckThread::stop(std::chrono::milliseconds deadline) {
    if (!thread_.joinable()) return true;
    shared_->abort->store(true);
    std::unique_lock lock(shared_->mutex);
    const bool finished = shared_->changed.wait_for(lock, deadline, [&] { return shared_->finished; });
    lock.unlock();
    if (finished) {
        thread_.join();
    } else {
        logs::version().warn("Update check still running at exit");
        thread_.detach();
    }
    return finished;
}

}  // namespace tessivo
