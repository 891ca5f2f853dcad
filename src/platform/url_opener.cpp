#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>


extern char** environ;

namespace tessivo {
namespace {

using namespace std::chrono_literals;

// A handler that is still running after this long is taken to have opened the
// address (a browser started by xdg-open may stay in the foreground for hours);
// the click must not freeze the kiosk's frame loop until then.
constexpr auto HANDLER_WAIT = 3s;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The scheme is everything before the first ":", if that looks like a scheme.
std::string scheme_of(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    const auto scheme = url.substr(0, colon);
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                       std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                           return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                       });
    return valid ? lower(scheme) : std::string{};
}

Status describe_exit(int wait_status) {
    if (WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0) {
        return {};
    }
    if (WIFEXITED(wait_status)) {
        return Error::make("xdg-open exited with status " + std::to_string(WEXITSTATUS(wait_status)));
    }
    return Error::make("xdg-open was ended by signal " + std::to_string(WTERMSIG(wait_status)));
}

}  // namespace

Status open_url(const std::string& url) {
    const std::string scheme = scheme_of(url);
    if (scheme != "http" && scheme != "https") {
        return Error::make("refusing to open a URL that is not http or https: " + url);
    }

    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0) {
        return Error::make("could not start xdg-open: " + std::string(std::strerror(rc)));
    }

    const auto deadline = std::chrono::steady_clock::now() + HANDLER_WAIT;
    while (true) {
        int wait_status = 0;
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) {
            return describe_exit(wait_status);
        }
        if (done < 0 && errno != EINTR) {
            return Error::make("could not wait for xdg-open: " + std::string(std::strerror(errno)));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Still running: reap it in the background whenever it ends.
            std::thread([pid] {
                int ignored = 0;
                while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            return {};
        }
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace tessivo
