#pragma once
// Reading a whole file the kiosk was pointed at (its settings, the logo) when
// anything may sit at that path: a FIFO that never sends, a device that never
// ends (/dev/zero), a sparse file of gigabytes. Only a regular file of at most
// a given size is read; nothing else is even opened for reading in a way that
// could wait. One implementation per system: regular_file.cpp (POSIX) and
// regular_file_windows.cpp.
#include <cstdint>
#include <string>

#include "common/result.h"

namespace tessivo {

// True when the file's metadata can be queried (a dangling symlink or an
// unreachable folder counts as nothing being there).
bool file_exists(const std::string& path);

// The whole content of the regular file at `path` (symlinks followed), as
// bytes. Errors carry the reason as their message: the OS text, "Is a
// directory", "Not a regular file (a FIFO)" and the like, or "File too large:
// N bytes, at most M".
Result<std::string> read_regular_file(const std::string& path, uint64_t max_bytes);

// The message of the size error above, shared by both systems.
std::string too_large_text(uint64_t size, uint64_t max_bytes);

}  // namespace tessivo
