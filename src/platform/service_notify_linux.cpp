// The systemd notify protocol: one datagram per state to the socket named in
// $NOTIFY_SOCKET; the keep-alive at half of $WATCHDOG_USEC.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/logging.h"
#include "os/os_error.h"
#include "platform/service_notify.h"

namespace tessivo {

struct ServiceNotifier::Channel {
    int fd = -1;
    sockaddr_un address{};
    socklen_t length = 0;
    ~Channel() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

std::optional<uint64_t> number_in(const char* text) {
    if (!text || !*text) return std::nullopt;
    uint64_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

// Half the watchdog time, so one late frame never makes a keep-alive late.
std::optional<SteadyClock::duration> keepalive_interval() {
    const auto usec = number_in(std::getenv("WATCHDOG_USEC"));
    if (!usec || *usec == 0) return std::nullopt;
    // The watchdog may be meant for another process of the service.
    if (const auto pid = number_in(std::getenv("WATCHDOG_PID")); pid && *pid != static_cast<uint64_t>(::getpid()))
        return std::nullopt;
    return std::chrono::microseconds(*usec / 2);
}

}  // namespace

std::unique_ptr<ServiceNotifier> ServiceNotifier::from_environment() {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path || !*path) return nullptr;
    auto channel = std::make_unique<Channel>();
    const size_t size = std::strlen(path);
    if ((path[0] != '/' && path[0] != '@') || size >= sizeof(channel->address.sun_path)) {
        logs::core().warn("Failed to use the service manager's socket: {}", path);
        return nullptr;
    }
    channel->address.sun_family = AF_UNIX;
    std::memcpy(channel->address.sun_path, path, size);
    if (path[0] == '@') channel->address.sun_path[0] = '\0';  // abstract namespace
    channel->length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + size);
    channel->fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (channel->fd < 0) {
        logs::core().warn("Failed to use the service manager's socket: {}", last_os_error());
        return nullptr;
    }
    return std::unique_ptr<ServiceNotifier>(new ServiceNotifier(std::move(channel), keepalive_interval()));
}

ServiceNotifier::ServiceNotifier(std::unique_ptr<Channel> channel, std::optional<SteadyClock::duration> keepalive_every)
    : channel_(std::move(channel)), keepalive_every_(keepalive_every) {}

ServiceNotifier::~ServiceNotifier() = default;

void ServiceNotifier::send(std::string_view message) {
    // Never blocks the frame loop: a full or vanished socket loses the message.
    if (::sendto(channel_->fd, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&channel_->address), channel_->length) < 0)
        logs::core().debug("Failed to notify the service manager: {}", last_os_error());
}

}  // namespace tessivo
