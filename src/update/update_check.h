#pragma once
// The one-shot update check. Implemented in the platform library (it needs the
// HTTPS client); the outcome types live in version/version.h.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "version/update_channel.h"
#include "version/update_endpoint.h"
#include "version/version.h"

namespace tessivo {

struct UpdateCheckTarget {
    std::string url;
    std::string ca_file;  // empty: the system trust store
    std::chrono::milliseconds read_idle_limit{10'000};
    std::chrono::milliseconds write_idle_limit{5'000};
    // Set from another thread: the exchange ends at once, and nothing is logged.
    std::shared_ptr<const std::atomic<bool>> abort{};
};

// Asks `target` once, logs what happened on "tessivo::version" and returns
// the outcome. Blocks for as long as the exchange takes.
UpdateCheckOutcome check_for_updates_at(const UpdateCheckTarget& target);

// The check on a thread of its own, which sends its one outcome over the
// channel. Stopping it (at the latest when it is destroyed, before the process
// exits) aborts an exchange still in progress and joins the thread, so it is
// never inside the HTTPS client while the process tears down.
class UpdateCheckThread {
public:
    static constexpr std::chrono::milliseconds STOP_DEADLINE{2'000};

    UpdateCheckThread() = default;
    ~UpdateCheckThread() { stop(); }
    UpdateCheckThread(const UpdateCheckThread&) = delete;
    UpdateCheckThread& operator=(const UpdateCheckThread&) = delete;

    // This build's endpoint, or `target`. Once per object.
    void start(std::shared_ptr<UpdateChannel> channel);
    void start(std::shared_ptr<UpdateChannel> channel, UpdateCheckTarget target);

    // True when the thread has ended and was joined (or never ran). Past the
    // deadline it is let go rather than holding up the exit.
    bool stop(std::chrono::milliseconds deadline = STOP_DEADLINE);

private:
    // Outlives this object if the thread had to be let go.
    struct Shared {
        std::shared_ptr<std::atomic<bool>> abort = std::make_shared<std::atomic<bool>>(false);
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;  // guarded by mutex
    };
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace tessivo
