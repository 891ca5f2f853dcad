#pragma once
// One-message channel from the update-check thread to the UI thread.
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "version/version.h"

namespace tessivo {

class UpdateChannel {
public:
    void send(UpdateCheckOutcome outcome) {
        std::lock_guard lock(mutex_);
        pending_ = std::move(outcome);
    }
    // Never blocks; takes the message if one is waiting.
    std::optional<UpdateCheckOutcome> try_receive() {
        std::lock_guard lock(mutex_);
        return std::exchange(pending_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<UpdateCheckOutcome> pending_;  // guarded by mutex_
};

}  // namespace tessivo
