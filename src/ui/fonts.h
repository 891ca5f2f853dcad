#pragma once
// The fonts, baked once per pixel size the screens use: JetBrains Mono with
// the screens' symbols (both embedded), then, for characters of names and
// paths they lack, fallback fonts found on the system.
#include <imgui.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tessivo {

inline constexpr float FONT_SIZES[] = {12, 13, 14, 16, 17, 24, 48};

// A font file's bytes, readable while `keep` lives, and the face to use when
// the file is a collection.
struct FontFile {
    std::span<const unsigned char> bytes;
    int face = 0;
    std::shared_ptr<const void> keep;
};
// Opens the fonts tried after the embedded ones, in order; a font that is not
// installed is left out.
using FallbackFontOpener = std::function<std::vector<FontFile>()>;

// Characters baked beyond the ones always there (Latin-1, Latin Extended-A and
// the screens' symbols), sorted, each once. Only the 16-bit range can be baked.
using ExtraGlyphs = std::vector<ImWchar>;

// An atlas holding every size in FONT_SIZES, already rasterised, with its fonts.
struct BakedFonts {
    std::unique_ptr<ImFontAtlas> atlas;
    std::array<ImFont*, std::size(FONT_SIZES)> fonts{};
    ExtraGlyphs extra;  // what it was baked with
};

// Needs no ImGui context, so it runs on a worker thread (start-up, or when a
// name needs characters the atlas lacks). The fallback fonts are opened only
// when `extra` is not empty, and closed again before it returns.
BakedFonts bake_fonts(const ExtraGlyphs& extra = {}, const FallbackFontOpener& fallbacks = {});
// Makes the baked fonts current (16 becomes the default) and `io` uses their
// atlas. Between frames only; the previous atlas may be freed afterwards.
void use_fonts(ImGuiIO& io, const BakedFonts& baked);
// Bakes the always-baked characters into the context's own atlas (tests).
void install_fonts(ImGuiIO& io);
// The font of that size in the current context's atlas (sizes outside
// FONT_SIZES are a bug).
ImFont* font(float size);

// Whether every character of `text` has been baked (or tried: a character no
// font has is drawn as the replacement glyph); adds those that have not to
// `missing`, sorted and each once.
bool glyphs_baked(std::string_view text, const ExtraGlyphs& baked_extra, ExtraGlyphs& missing);

}  // namespace tessivo
