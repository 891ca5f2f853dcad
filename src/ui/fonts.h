#pragma once
// The embedded fonts, baked once per pixel size the screens use.
#include <imgui.h>

namespace tessivo {

inline constexpr float FONT_SIZES[] = {12, 13, 14, 16, 17, 24, 48};

// Adds JetBrains Mono (with the symbol fallback merged) at every size in
// FONT_SIZES to the atlas; the first (16) becomes the default font.
void install_fonts(ImGuiIO& io);
// The baked font of exactly that size (sizes outside FONT_SIZES are a bug).
ImFont* font(float size);

}  // namespace tessivo
