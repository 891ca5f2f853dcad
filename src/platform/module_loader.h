#pragma once
// Opens one of the kiosk's own modules (src/modules) from the executable's
// folder and finds an entry point in it. Modules are never closed: frames and
// threads they made may outlive any caller.
#include "common/result.h"

namespace tessivo {

Result<void*> load_module_entry(const char* file, const char* entry);

}  // namespace tessivo
