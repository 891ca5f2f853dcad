#pragma once
// Tells the service manager that started the kiosk how it is doing: ready once
// the first picture is on screen, alive while frames keep coming (so a hung
// frame loop gets the kiosk restarted), stopping on quit. Started by anything
// else, the kiosk sends nothing.
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "common/clock.h"

namespace tessivo {

class ServiceNotifier {
public:
    // None when no service manager asked for notifications. Per system.
    static std::unique_ptr<ServiceNotifier> from_environment();
    ~ServiceNotifier();

    void ready();
    // Every frame; sends a keep-alive when one is due (from ready on).
    void frame_done(Instant now);
    void stopping();
    // While the frame loop waits for the operator (a modal dialog), keep-alives
    // come from a thread until the returned one is destroyed.
    [[nodiscard]] std::jthread keep_alive_meanwhile();

private:
    struct Channel;  // the system's own way to reach the service manager
    ServiceNotifier(std::unique_ptr<Channel> channel, std::optional<SteadyClock::duration> keepalive_every);
    void send(std::string_view message);

    std::unique_ptr<Channel> channel_;
    std::optional<SteadyClock::duration> keepalive_every_;
    std::optional<Instant> last_keepalive_;
    bool ready_ = false;
};

}  // namespace tessivo
