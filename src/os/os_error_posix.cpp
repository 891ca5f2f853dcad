#include "os/os_error.h"

#include <cerrno>
#include <system_error>

namespace tessivo {

// generic_category's text is strerror's, without strerror's shared buffer.
std::string os_error(unsigned long code) { return std::generic_category().message(static_cast<int>(code)); }

std::string last_os_error() { return os_error(static_cast<unsigned long>(errno)); }

}  // namespace tessivo
