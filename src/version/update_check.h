#pragma once
// The one-shot update check. Implemented in the platform library (it needs the
// HTTPS client); the outcome types live in version/version.h.
#include <chrono>
#include <memory>
#include <string>

#include "version/update_channel.h"
#include "version/update_endpoint.h"
#include "version/version.h"

namespace tessivo {

struct UpdateCheckTarget {
    std::string url;
    std::string ca_file;  // empty: the system trust store
    std::chrono::milliseconds read_idle_limit{10'000};
    std::chrono::milliseconds write_idle_limit{5'000};
};

// Asks this build's update endpoint (update_endpoint.h) once, logs what
// happened on "tessivo::version" and returns the outcome. Blocks for as long
// as the exchange takes.
UpdateCheckOutcome check_for_updates();
UpdateCheckOutcome check_for_updates_at(const UpdateCheckTarget& target);

// Runs check_for_updates on a detached thread that sends its one outcome over
// `channel`. Nobody waits for the thread.
void start_update_check(std::shared_ptr<UpdateChannel> channel);

}  // namespace tessivo
