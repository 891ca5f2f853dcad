#include "platform/log_file.h"

namespace tessivo {

// Standard error is where Linux services and terminals collect the log.
void open_log_file() {}

void copy_to_log_file(const std::string&) {}

std::string log_file_location() { return {}; }

}  // namespace tessivo
