#pragma once
// One kiosk per working folder. A second one started there (autostart and a
// click on the Start-menu entry) would open a second full-screen window,
// write the same log and files, and take keys from the first.
#include <memory>

#include "common/result.h"

namespace tessivo {

class InstanceLock {
public:
    virtual ~InstanceLock() = default;
};

// Held until the lock is destroyed or the process ends, however it ends (a
// crash or a power cut leaves nothing that blocks the next start). The error
// names the kiosk already running in the working folder.
Result<std::unique_ptr<InstanceLock>> lock_working_folder();

}  // namespace tessivo
