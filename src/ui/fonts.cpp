#include "ui/fonts.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/logging.h"
#include "ui/embedded_assets.h"

namespace tessivo {
namespace {

// Always baked: what the screens print, so the atlas bakes quickly at start-up.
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
};

constexpr size_t DEFAULT_INDEX = 3;
static_assert(FONT_SIZES[DEFAULT_INDEX] == 16);
// The sizes in the order they are added to an atlas: 16 first, so it is also
// the atlas's first font.
constexpr size_t ATLAS_ORDER[] = {DEFAULT_INDEX, 0, 1, 2, 4, 5, 6};
static_assert(std::size(ATLAS_ORDER) == std::size(FONT_SIZES));

// Where the font of FONT_SIZES[index] stands in an atlas's own list of fonts.
size_t atlas_slot(size_t index) {
    return static_cast<size_t>(std::find(std::begin(ATLAS_ORDER), std::end(ATLAS_ORDER), index) -
                               std::begin(ATLAS_ORDER));
}

bool always_baked(unsigned c) {
    for (size_t i = 0; i < std::size(MAIN_RANGES); i += 2)
        if (c >= MAIN_RANGES[i] && c <= MAIN_RANGES[i + 1]) return true;
    return false;
}

// MAIN_RANGES followed by runs of `extra`, zero-terminated, as ImGui takes ranges.
std::vector<ImWchar> glyph_ranges(const ExtraGlyphs& extra) {
    std::vector<ImWchar> ranges(std::begin(MAIN_RANGES), std::end(MAIN_RANGES));
    for (size_t i = 0; i < extra.size();) {
        size_t end = i;
        while (end + 1 < extra.size() && extra[end + 1] == extra[end] + 1) ++end;
        ranges.push_back(extra[i]);
        ranges.push_back(extra[end]);
        i = end + 1;
    }
    ranges.push_back(0);
    return ranges;
}

// Adds one source to every size. The atlas is told it owns the bytes so that
// it does not copy them for each size (a CJK font is 19 MB); `release_sources`
// takes them back before the atlas would free them.
void add_source(ImFontAtlas& atlas, const FontFile& file, const ImWchar* ranges, bool merge,
                std::array<ImFont*, std::size(FONT_SIZES)>& fonts) {
    for (size_t i : ATLAS_ORDER) {
        ImFontConfig cfg;
        cfg.FontData = const_cast<unsigned char*>(file.bytes.data());
        cfg.FontDataSize = static_cast<int>(file.bytes.size());
        cfg.FontDataOwnedByAtlas = true;
        cfg.FontNo = file.face;
        cfg.SizePixels = FONT_SIZES[i];
        cfg.GlyphRanges = ranges;
        cfg.OversampleH = 2;
        cfg.OversampleV = 1;
        cfg.MergeMode = merge;  // merged sources only add the glyphs the earlier ones lack
        cfg.DstFont = merge ? fonts[i] : nullptr;
        ImFont* f = atlas.AddFont(&cfg);
        if (!merge) fonts[i] = f;
    }
}

void release_sources(ImFontAtlas& atlas) {
    for (ImFontConfig& cfg : atlas.ConfigData) {
        cfg.FontData = nullptr;
        cfg.FontDataOwnedByAtlas = false;
    }
    atlas.ClearInputData();
}

// Builds `atlas` from the embedded fonts and `fallbacks`; false when a font
// could not be read.
bool build(ImFontAtlas& atlas, const ExtraGlyphs& extra, const std::vector<FontFile>& fallbacks,
           std::array<ImFont*, std::size(FONT_SIZES)>& fonts) {
    atlas.Clear();
    const std::vector<ImWchar> ranges = glyph_ranges(extra);  // read by Build() below
    add_source(atlas, FontFile{assets::main_font(), 0, nullptr}, ranges.data(), false, fonts);
    // Glyphs JetBrains Mono lacks; merging keeps the ones it has.
    add_source(atlas, FontFile{assets::symbols_font(), 0, nullptr}, ranges.data(), true, fonts);
    for (const FontFile& file : fallbacks) add_source(atlas, file, ranges.data(), true, fonts);
    const bool built = atlas.Build();
    release_sources(atlas);
    return built;
}

std::array<ImFont*, std::size(FONT_SIZES)> bake_into(ImFontAtlas& atlas, const ExtraGlyphs& extra,
                                                     const FallbackFontOpener& open_fallbacks) {
    std::array<ImFont*, std::size(FONT_SIZES)> fonts{};
    std::vector<FontFile> fallbacks;
    if (!extra.empty() && open_fallbacks) fallbacks = open_fallbacks();
    if (build(atlas, extra, fallbacks, fonts)) return fonts;
    logs::ui().warn("Failed to read a fallback font; names may show replacement glyphs");
    build(atlas, extra, {}, fonts);
    return fonts;
}

}  // namespace

BakedFonts bake_fonts(const ExtraGlyphs& extra, const FallbackFontOpener& fallbacks) {
    BakedFonts baked;
    baked.atlas = std::make_unique<ImFontAtlas>();
    baked.fonts = bake_into(*baked.atlas, extra, fallbacks);
    baked.extra = extra;
    return baked;
}

void use_fonts(ImGuiIO& io, const BakedFonts& baked) {
    io.Fonts = baked.atlas.get();
    io.FontDefault = baked.fonts[DEFAULT_INDEX];
}

void install_fonts(ImGuiIO& io) { io.FontDefault = bake_into(*io.Fonts, {}, {})[DEFAULT_INDEX]; }

ImFont* font(float size) {
    // The sizes are whole pixels: compared as such, not as floats.
    const long pixels = std::lround(size);
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    for (size_t i = 0; i < std::size(FONT_SIZES); ++i) {
        const size_t slot = atlas_slot(i);
        if (std::lround(FONT_SIZES[i]) == pixels && slot < static_cast<size_t>(fonts.Size))
            return fonts[static_cast<int>(slot)];
    }
    assert(false && "font size not baked");
    return ImGui::GetFont();
}

bool glyphs_baked(std::string_view text, const ExtraGlyphs& baked_extra, ExtraGlyphs& missing) {
    bool all = true;
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end) {
        if (static_cast<unsigned char>(*s) < 0x80) {  // ASCII: always baked
            ++s;
            continue;
        }
        unsigned int c = 0;
        s += ImTextCharFromUtf8(&c, s, end);
        // Beyond 16 bits ImGui draws the replacement glyph whatever is baked.
        if (c > IM_UNICODE_CODEPOINT_MAX || always_baked(c)) continue;
        const auto glyph = static_cast<ImWchar>(c);
        if (std::binary_search(baked_extra.begin(), baked_extra.end(), glyph)) continue;
        all = false;
        const auto at = std::lower_bound(missing.begin(), missing.end(), glyph);
        if (at == missing.end() || *at != glyph) missing.insert(at, glyph);
    }
    return all;
}

}  // namespace tessivo
