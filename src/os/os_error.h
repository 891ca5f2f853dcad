#pragma once
// The system's own words for why a call failed, one formatter for every
// system file, so a cause reads the same wherever it is logged.
#include <string>

namespace tessivo {

// The text of an error code: an errno value on POSIX, a GetLastError() code
// or an HRESULT on Windows. No trailing line break or full stop.
std::string os_error(unsigned long code);

// The text of the calling thread's last failed system call (errno or
// GetLastError()); read it before anything else can fail.
std::string last_os_error();

}  // namespace tessivo
