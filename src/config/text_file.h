#pragma once
#include <string>

#include "common/result.h"

namespace tessivo {

// True when the file's metadata can be queried (a dangling symlink or an
// unreachable folder counts as nothing being there).
bool file_exists(const std::string& path);

// The whole file as UTF-8 text. Errors carry the OS text, or say that the
// content is not UTF-8, as their message.
Result<std::string> read_text_file(const std::string& path);

}  // namespace tessivo
