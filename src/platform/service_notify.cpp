/*
 * Sends state messages to the service manager, with keep-alives only after ready(), from
 * frame_done or, while frames are paused, from a thread.
 */
#include "platform/service_notify.h"

#include <condition_variable>
#include <mutex>

namespace tessivo {

void ServiceNotifier::ready() {
    ready_ = true;
    send("READY=1");
}

void ServiceNotifier::frame_done(Instant now) {
    if (!ready_ || !keepalive_every_) return;
    // The first call after ready() sends at once.
    if (last_keepalive_ && saturating_elapsed(*last_keepalive_, now) < *keepalive_every_) return;
    last_keepalive_ = now;
    send("WATCHDOG=1");
}

void ServiceNotifier::stopping() { send("STOPPING=1"); }

// The thread uses this object, so the returned jthread must be destroyed first; that stops and
// joins it.
std::jthread ServiceNotifier::keep_alive_meanwhile() {
    if (!ready_ || !keepalive_every_) return {};
    // Only the datagram socket is shared with the frame loop, which is paused.
    return std::jthread([this, every = *keepalive_every_](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            send("WATCHDOG=1");
            // The predicate stays false, so only the interval or a stop request ends the wait.
            wake.wait_for(lock, stop, every, [] { return false; });
        }
    });
}

}  // namespace tessivo
