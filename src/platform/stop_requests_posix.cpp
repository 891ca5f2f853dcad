// Stop signals (SIGTERM, SIGINT, SIGHUP) through a self-pipe: the handler
// only writes the signal's number, a thread of ours reads it and asks the
// frame loop to quit. Handlers, unlike a blocked signal mask, are reset in the
// programs the kiosk starts, so xdg-open and its browser stop as usual.
#include "platform/stop_requests.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "common/logging.h"
#include "os/os_error.h"

namespace tessivo {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> g_requested{false};
int g_pipe_write = -1;  // set once, before the handlers are installed

void on_signal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request; the write end never blocks.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe_write, &byte, 1);
    errno = saved;
}

const char* signal_name(int number) {
    switch (number) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

void take_requests(int pipe_read, const std::function<void()>& on_stop) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(pipe_read, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1) return;
        if (g_requested.exchange(true)) continue;  // already stopping: later signals change nothing
        logs::core().info("Received {}: quitting", signal_name(byte));
        on_stop();
    }
}

}  // namespace

void listen_for_stop_requests(std::function<void()> on_stop) {
    static std::atomic<bool> listening{false};
    if (listening.exchange(true)) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        logs::core().error("Failed to listen for stop signals: {}", last_os_error());
        return;
    }
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    g_pipe_write = fds[1];
    // Blocked in read() until a signal comes: costs nothing while the kiosk runs.
    std::thread([read_end = fds[0], on_stop = std::move(on_stop)] { take_requests(read_end, on_stop); }).detach();
    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the rest of the kiosk never sees EINTR for it
    for (const int number : kStopSignals) {
        if (::sigaction(number, &action, nullptr) != 0)
            logs::core().error("Failed to listen for {}: {}", signal_name(number), last_os_error());
    }
}

bool stop_requested() { return g_requested.load(); }

void listen_for_window_stop_requests(SDL_Window*) {}

void finish_at_session_end(std::function<void()>) {}

void stop_finished() {}

}  // namespace tessivo
