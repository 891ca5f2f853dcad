#pragma once
// Files compiled into the executable (see assets/).
#include <span>

namespace tessivo::assets {

std::span<const unsigned char> main_font();         // JetBrains Mono Regular
std::span<const unsigned char> symbols_font();      // fallback glyphs (arrows, triangles, ...)
std::span<const unsigned char> default_logo_png();  // 1024x1024 RGBA

}  // namespace tessivo::assets
