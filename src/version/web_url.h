#pragma once
// Which addresses the kiosk hands to a browser: http and https only. Anything
// else (file:, smb:, javascript:, a bare path) may come from the network and
// must never reach the desktop's URL handler.
#include <string_view>

namespace tessivo {

// True when the text before the first ":" is "http" or "https", in any case.
bool is_web_url(std::string_view url);

}  // namespace tessivo
