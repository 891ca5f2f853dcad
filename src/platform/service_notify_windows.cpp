// No service manager speaks to the kiosk here.
#include "platform/service_notify.h"

namespace tessivo {

struct ServiceNotifier::Channel {};

std::unique_ptr<ServiceNotifier> ServiceNotifier::from_environment() { return nullptr; }
ServiceNotifier::ServiceNotifier(std::unique_ptr<Channel> channel, std::optional<SteadyClock::duration> keepalive_every)
    : channel_(std::move(channel)), keepalive_every_(keepalive_every) {}
ServiceNotifier::~ServiceNotifier() = default;
void ServiceNotifier::send(std::string_view) {}

}  // namespace tessivo
