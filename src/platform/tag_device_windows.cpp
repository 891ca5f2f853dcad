#include "platform/tag_device.h"

namespace tessivo {

std::unique_ptr<TagDevice> start_tag_device(const std::string&) { return nullptr; }

bool tag_devices_supported() { return false; }

}  // namespace tessivo
