#pragma once
// Hands a web address to the desktop's default handler (xdg-open) without
// waiting for it: a browser may stay in the foreground for hours, and the
// kiosk's frame loop must go on meanwhile.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"

namespace tessivo {

class UrlOpener {
public:
    // Called from a background thread when a handler started by open() ends
    // in failure soon after it started.
    using LateFailure = std::function<void(const Error&)>;

    explicit UrlOpener(LateFailure on_late_failure = {});
    // Stops waiting for handlers still running (they go on by themselves) and
    // joins the threads that waited for them.
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // Starts the handler and returns at once. Only http and https addresses
    // are opened (the address may come from the network), passed as one
    // argument, never through a shell. Errors: a refused address, or a
    // handler that cannot be started.
    Status open(const std::string& url);

private:
    struct Waiter {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    LateFailure on_late_failure_;
    std::shared_ptr<std::atomic<bool>> abort_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::vector<Waiter> waiters_;  // guarded by mutex_
};

}  // namespace tessivo
