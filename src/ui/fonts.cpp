#include "ui/fonts.h"

#include <array>
#include <cassert>

#include "ui/embedded_assets.h"

namespace tessivo {
namespace {

// Static: the atlas keeps pointers to these ranges until it is built. Only
// what the screens print, so the atlas bakes quickly at start-up.
constexpr ImWchar MAIN_RANGES[] = {
    0x0020, 0x00FF,  // Basic Latin + Latin-1 (texts, file names)
    0x0100, 0x017F,  // Latin Extended-A (file names)
    0x2022, 0x2022,  // •
    0x2190, 0x2193,  // ← ↑ → ↓
    0x25B2, 0x25B2,  // ▲
    0x25B6, 0x25B6,  // ▶
    0x25B8, 0x25B8,  // ▸
    0x25BC, 0x25BC,  // ▼
    0x25CF, 0x25CF,  // ●
    0x2B06, 0x2B06,  // ⬆
    0xFFFD, 0xFFFD,  // replacement character
    0,
};

std::array<ImFont*, std::size(FONT_SIZES)> g_fonts{};
constexpr size_t DEFAULT_INDEX = 3;
static_assert(FONT_SIZES[DEFAULT_INDEX] == 16);

void add_fonts(ImFontAtlas& atlas) {
    atlas.Clear();
    const auto main = assets::main_font();
    const auto symbols = assets::symbols_font();
    // 16 first, so it is also the atlas's first font.
    constexpr size_t order[] = {DEFAULT_INDEX, 0, 1, 2, 4, 5, 6};
    for (size_t i : order) {
        const float size = FONT_SIZES[i];
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;  // the bytes live in the executable
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(main.data()),
                                               static_cast<int>(main.size()), size, &cfg, MAIN_RANGES);
        // Glyphs JetBrains Mono lacks; merging keeps the ones it has.
        ImFontConfig merge = cfg;
        merge.MergeMode = true;
        atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(symbols.data()), static_cast<int>(symbols.size()),
                                   size, &merge, MAIN_RANGES);
        g_fonts[i] = f;
    }
}

}  // namespace

std::unique_ptr<ImFontAtlas> bake_font_atlas() {
    auto atlas = std::make_unique<ImFontAtlas>();
    add_fonts(*atlas);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    // The atlas copied the font files once per size (1.5 MB); baked, it no longer needs them.
    atlas->ClearInputData();
    return atlas;
}

void use_font_atlas(ImGuiIO& io) { io.FontDefault = g_fonts[DEFAULT_INDEX]; }

void install_fonts(ImGuiIO& io) {
    add_fonts(*io.Fonts);
    use_font_atlas(io);
}

ImFont* font(float size) {
    for (size_t i = 0; i < std::size(FONT_SIZES); ++i)
        if (FONT_SIZES[i] == size) return g_fonts[i];
    assert(false && "font size not baked");
    return ImGui::GetFont();
}

}  // namespace tessivo
