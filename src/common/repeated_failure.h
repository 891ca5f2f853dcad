#pragma once
// A write that fails again and again (a full disk, a missing folder) is
// logged once with its cause, and once more when it works again.
#include <string>
#include <utility>

#include "common/logging.h"

namespace tessivo {

class RepeatedFailure {
public:
    RepeatedFailure(std::string failed_line, std::string recovered_line)
        : failed_line_(std::move(failed_line)), recovered_line_(std::move(recovered_line)) {}

    void failed(const Error& error) {
        if (!failing_) {
            logs::core().error("{}", failed_line_);
            logs::log_cause(logs::core(), Error::make(failed_line_, error.message));
        }
        failing_ = true;
    }
    void succeeded() {
        if (failing_) logs::core().info("{}", recovered_line_);
        failing_ = false;
    }

private:
    std::string failed_line_;
    std::string recovered_line_;
    bool failing_ = false;
};

}  // namespace tessivo
