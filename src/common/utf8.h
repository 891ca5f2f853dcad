#pragma once
#include <string>
#include <string_view>

namespace tessivo {

bool is_valid_utf8(std::string_view bytes);
// Every invalid sequence replaced by U+FFFD, as file names are shown and stored.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tessivo
