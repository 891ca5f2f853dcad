#include "platform/startup_notice.h"

namespace tessivo {

// Standard error and output reach the terminal, the journal or the service's log.
void show_startup_notice(StartupNotice, const std::string&) {}

}  // namespace tessivo
