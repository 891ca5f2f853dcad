#pragma once
// What the kiosk asks of the operating system beyond the window: native
// dialogs and the URL opener. The platform layer fills these in at start-up;
// tests put fakes here. Every hook may be empty (then nothing happens).
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace tessivo {

struct PlatformHooks {
    // Modal "open one image" dialog; none when cancelled or unavailable.
    std::function<std::optional<std::string>()> choose_image_file;
    // Modal folder dialog starting at `start` (may be empty); none when cancelled.
    std::function<std::optional<std::string>(const std::string& start)> choose_folder;
    // Hands a URL to the system's default handler.
    std::function<Status(const std::string& url)> open_url;
};

}  // namespace tessivo
