#include "ui/settings_texts.h"

#include <cmath>
#include <cstdio>

namespace tessivo {

std::string opacity_label(float opacity) {
    float percent = opacity * 100.0f;  // in float, as the value is stored
    // A wild value from the file must not overflow the conversion.
    if (!(std::fabs(percent) < 1e18f)) percent = std::isnan(percent) ? 0.0f : std::copysign(1e18f, percent);
    return "Opacity: " + std::to_string(static_cast<long long>(percent)) + "%";
}

std::string seconds_label(std::string_view prefix, uint64_t ms) {
    char number[48];
    std::snprintf(number, sizeof number, "%.1f", static_cast<double>(ms) / 1000.0);
    return std::string(prefix) + number + "s";
}

std::string video_count_label(size_t count) { return std::to_string(count) + " videos"; }

std::string playlist_position(size_t index) {
    char text[32];
    std::snprintf(text, sizeof text, "%2zu.", index + 1);
    return text;
}

}  // namespace tessivo
