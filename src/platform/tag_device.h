#pragma once
// A tag reader read from its own input device instead of the window's keys:
// its digits need no window focus and no keyboard layout, and reach no other
// program. Presses arrive on a thread of the device's own and wait here until
// the frame takes them; they feed the tag reader only.
#include <memory>
#include <string>

#include "input/key.h"

namespace tessivo {

class TagDevice {
public:
    virtual ~TagDevice() = default;
    // The digit and Enter presses read since the last call, in order.
    virtual KeyPresses take() = 0;
};

// Starts reading `path` (opened again whenever it comes back after going
// away). Per system; null where the system has no such devices.
std::unique_ptr<TagDevice> start_tag_device(const std::string& path);
// Whether start_tag_device can read anything here (else --reader is not offered).
bool tag_devices_supported();

}  // namespace tessivo
