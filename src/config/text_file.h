#pragma once
#include <cstdint>
#include <string>

#include "common/result.h"
#include "os/regular_file.h"

namespace tessivo {

// The largest config.json or mapping.json read: a mapping of 1.9 million tags
// fits, a runaway file (or /dev/zero behind a link) is refused unread.
inline constexpr uint64_t kMaxSettingsFileBytes = uint64_t{64} << 20;

// A settings file as UTF-8 text, without the byte-order mark some Windows
// editors put first (so positions in reader errors count as without it).
// Only a regular file of at most kMaxSettingsFileBytes is read. Errors carry
// the reason as their message: the OS text, a refused kind or size of file,
// or that the content is not UTF-8.
Result<std::string> read_text_file(const std::string& path);

}  // namespace tessivo
