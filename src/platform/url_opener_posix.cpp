#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "os/os_error.h"
#include "version/web_url.h"

extern char** environ;

namespace tessivo {
namespace {

using namespace std::chrono_literals;

// A handler still running after this long is taken to have opened the address
// (xdg-open may run the browser in the foreground); its later exit status says
// nothing about the click any more.
constexpr auto HANDLER_WAIT = 3s;
constexpr auto POLL = 10ms;

Status describe_exit(int wait_status) {
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) return {};
    if (WIFEXITED(wait_status))
        return Error::make("xdg-open exited with status " + std::to_string(WEXITSTATUS(wait_status)));
    return Error::make("xdg-open was ended by signal " + std::to_string(WTERMSIG(wait_status)));
}

// Reaps the handler; reports its failure while the click is still recent.
void wait_for_handler(pid_t pid, const std::atomic<bool>& abort, const UrlOpener::LateFailure& on_late_failure) {
    const auto report_until = std::chrono::steady_clock::now() + HANDLER_WAIT;
    while (!abort.load()) {
        int wait_status = 0;
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) {
            const Status exited = describe_exit(wait_status);
            if (!exited && on_late_failure && std::chrono::steady_clock::now() < report_until)
                on_late_failure(exited.error());
            return;
        }
        if (done < 0 && errno != EINTR) return;
        std::this_thread::sleep_for(POLL);
    }
}

}  // namespace

UrlOpener::UrlOpener(LateFailure on_late_failure) : on_late_failure_(std::move(on_late_failure)) {}

UrlOpener::~UrlOpener() {
    abort_->store(true);
    std::lock_guard lock(mutex_);
    for (auto& w : waiters_) w.thread.join();
}

Status UrlOpener::open(const std::string& url) {
    if (!is_web_url(url)) return Error::make("refusing to open a URL that is not http or https: " + url);

    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0)
        return Error::make("could not start xdg-open: " + os_error(rc));

    std::lock_guard lock(mutex_);
    std::erase_if(waiters_, [](Waiter& w) {
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([pid, abort = abort_, done, report = on_late_failure_] {
            wait_for_handler(pid, *abort, report);
            done->store(true);
        });
        waiters_.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        // No thread to wait with: the handler runs all the same, unreaped.
    }
    return {};
}

}  // namespace tessivo
