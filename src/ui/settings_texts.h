#pragma once
// Texts the settings tabs compose from values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessivo {

// "Opacity: 95%": the percentage is truncated, so 0.79999995 reads 79.
std::string opacity_label(float opacity);
// "Fade Duration: 1.5s" from (prefix "Fade Duration: ", 1500 ms).
std::string seconds_label(std::string_view prefix, uint64_t ms);
// "3 videos", also "1 videos".
std::string video_count_label(size_t count);
// " 1." .. "10.": the playlist position right-aligned in two characters.
std::string playlist_position(size_t index);

}  // namespace tessivo
