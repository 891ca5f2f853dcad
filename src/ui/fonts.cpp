#include "ui/fonts.h"

#include <array>
#include <cassert>

#include "ui/embedded_assets.h"

namespace tessivo {
namespace {

// Static: the atlas keeps pointers to these ranges until it is built.
constexpr ImWchar MAIN_RANGES[] = {
    0x0020, 0x00FF,  // Basic Latin + Latin-1
    0x0100, 0x017F,  // Latin Extended-A (file names)
    0x2010, 0x2027,  // dashes, quotes, bullet
    0x2190, 0x21FF,  // arrows
    0x25A0, 0x25FF,  // geometric shapes
    0xFFFD, 0xFFFD,  // replacement character
    0,
};
// Glyphs JetBrains Mono lacks; merging skips the ones it already has.
constexpr ImWchar SYMBOL_RANGES[] = {
    0x2022, 0x2022, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0x2B00, 0x2BFF, 0xFFFD, 0xFFFD, 0,
};

std::array<ImFont*, std::size(FONT_SIZES)> g_fonts{};

}  // namespace

void install_fonts(ImGuiIO& io) {
    io.Fonts->Clear();
    const auto main = assets::main_font();
    const auto symbols = assets::symbols_font();
    // 16 first, so it becomes the default font.
    constexpr size_t order[] = {3, 0, 1, 2, 4, 5, 6};
    static_assert(FONT_SIZES[3] == 16);
    for (size_t i : order) {
        const float size = FONT_SIZES[i];
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;  // the bytes live in the executable
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        ImFont* f = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(main.data()),
                                                   static_cast<int>(main.size()), size, &cfg, MAIN_RANGES);
        ImFontConfig merge;
        merge.FontDataOwnedByAtlas = false;
        merge.MergeMode = true;
        merge.OversampleH = 2;
        merge.OversampleV = 1;
        io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(symbols.data()),
                                       static_cast<int>(symbols.size()), size, &merge, SYMBOL_RANGES);
        g_fonts[i] = f;
    }
    io.FontDefault = g_fonts[3];
}

ImFont* font(float size) {
    for (size_t i = 0; i < std::size(FONT_SIZES); ++i)
        if (FONT_SIZES[i] == size) return g_fonts[i];
    assert(false && "font size not baked");
    return ImGui::GetFont();
}

}  // namespace tessivo
