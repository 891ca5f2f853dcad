#pragma once
// The embedded fonts, baked once per pixel size the screens use.
#include <imgui.h>

#include <memory>

namespace tessivo {

inline constexpr float FONT_SIZES[] = {12, 13, 14, 16, 17, 24, 48};

// An atlas holding JetBrains Mono (with the symbol fallback merged) at every
// size in FONT_SIZES, already rasterised. Needs no ImGui context, so start-up
// bakes it on a worker thread while the window opens.
std::unique_ptr<ImFontAtlas> bake_font_atlas();
// Makes the baked fonts current: 16 becomes the default font. The context
// must have been created with that atlas.
void use_font_atlas(ImGuiIO& io);
// Both at once, into the context's own atlas (tests).
void install_fonts(ImGuiIO& io);
// The baked font of exactly that size (sizes outside FONT_SIZES are a bug).
ImFont* font(float size);

}  // namespace tessivo
