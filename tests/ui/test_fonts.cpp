#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/tag_mapping_store.h"
#include "imgui_harness.h"
#include "support/scratch_folder.h"
#include "ui/admin_names_ahead.h"
#include "ui/font_refresh.h"
#include "ui/fonts.h"

namespace tessivo {
namespace {

// Every glyph the screens print beyond plain ASCII, at every baked size, must
// come from a real font and not from the fallback box or "?".
TEST(Fonts, EveryScreenGlyphIsBakedAtEverySize) {
    testing::ImGuiHarness harness;
    const ImWchar glyphs[] = {0x2191, 0x2193, 0x2190, 0x2192, 0x25B6, 0x25B8, 0x25CF, 0x25B2,
                              0x25BC, 0x2022, 0x2B06, 0xFFFD, 'A',    'z',    '0',    '%'};
    for (float size : FONT_SIZES) {
        ImFont* f = font(size);
        ASSERT_NE(f, nullptr) << size;
        EXPECT_FLOAT_EQ(f->FontSize, size);
        for (ImWchar c : glyphs) {
            const ImFontGlyph* g = f->FindGlyphNoFallback(c);
            ASSERT_NE(g, nullptr) << "U+" << std::hex << c << " at " << std::dec << size;
            EXPECT_TRUE(g->Visible) << "U+" << std::hex << c << " at " << std::dec << size;
        }
    }
    EXPECT_EQ(ImGui::GetIO().FontDefault, font(16));
}

// Debian's fallback fonts, read whole (the kiosk maps them).
std::vector<FontFile> read_debian_fonts() {
    std::vector<FontFile> files;
    for (const auto& [path, face] : {std::pair{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
                                     std::pair{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0}}) {
        std::ifstream in(path, std::ios::binary);
        auto bytes = std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                                  std::istreambuf_iterator<char>());
        if (!bytes->empty()) files.push_back(FontFile{*bytes, face, bytes});
    }
    return files;
}

std::vector<unsigned> code_points(std::string_view text) {
    std::vector<unsigned> out;
    for (const char* s = text.data(); s < text.data() + text.size();) {
        unsigned c = 0;
        s += ImTextCharFromUtf8(&c, s, text.data() + text.size());
        out.push_back(c);
    }
    return out;
}

const char* const NAMES[] = {
    "Выставка.mp4",       // Cyrillic
    "Ἀθῆναι.mp4",         // Greek with its accents
    "Hội An.mp4",         // Vietnamese
    "展示.mp4",           // Chinese
    "展示会の動画.mp4",   // Japanese
    "전시회.mp4",         // Korean
    "תערוכה.mp4",         // Hebrew (unshaped is right for it)
    "Հայաստան.mp4",       // Armenian
    "საქართველო.mp4",     // Georgian
    "Łódź – Müller.mp4",  // always baked
};

TEST(Fonts, NamesInEveryScriptGetTheirOwnGlyphsAtEverySize) {
    const auto fallbacks = read_debian_fonts();
    ASSERT_EQ(fallbacks.size(), 2u) << "fonts-dejavu-core and fonts-noto-cjk are installed by the setup script";

    ExtraGlyphs missing;
    for (const char* name : NAMES) glyphs_baked(name, {}, missing);
    EXPECT_TRUE(glyphs_baked("Łódź Müller ↑ ▶ \xFF.mp4", {}, missing)) << "Latin-1, Extended-A, symbols, invalid";
    ASSERT_TRUE(std::is_sorted(missing.begin(), missing.end()));
    ASSERT_EQ(std::adjacent_find(missing.begin(), missing.end()), missing.end());

    const BakedFonts without = bake_fonts();
    EXPECT_EQ(without.fonts[3]->FindGlyphNoFallback(0x0412), nullptr) << "В is not always baked";

    const BakedFonts baked = bake_fonts(missing, [&] { return fallbacks; });
    EXPECT_EQ(baked.extra, missing);
    for (size_t i = 0; i < std::size(FONT_SIZES); ++i) {
        const ImFont* f = baked.fonts[i];
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->FontSize, FONT_SIZES[i]);
        for (const char* name : NAMES) {
            for (unsigned c : code_points(name)) {
                if (c == ' ') continue;
                const ImFontGlyph* g = f->FindGlyphNoFallback(static_cast<ImWchar>(c));
                ASSERT_NE(g, nullptr) << name << " U+" << std::hex << c << " at " << std::dec << FONT_SIZES[i];
                EXPECT_TRUE(g->Visible) << name << " U+" << std::hex << c;
            }
        }
        // Still JetBrains Mono's own Latin: every ASCII letter as wide as the next.
        EXPECT_FLOAT_EQ(f->FindGlyph('i')->AdvanceX, f->FindGlyph('W')->AdvanceX);
    }
    // Baked once, nothing more is missing.
    ExtraGlyphs again;
    for (const char* name : NAMES) EXPECT_TRUE(glyphs_baked(name, baked.extra, again)) << name;
    EXPECT_TRUE(again.empty());
}

TEST(Fonts, ACharacterNoFontHasIsAskedForOnceAndDrawnAsTheReplacement) {
    const std::string private_use = "\xEE\x80\x80.mp4";         // U+E000
    const std::string beyond_16_bits = "\xF0\x9F\x8E\xAC.mp4";  // U+1F3AC, drawn as U+FFFD by ImGui
    ExtraGlyphs missing;
    EXPECT_TRUE(glyphs_baked(beyond_16_bits, {}, missing));
    EXPECT_FALSE(glyphs_baked(private_use, {}, missing));
    ASSERT_EQ(missing, (ExtraGlyphs{0xE000}));
    const BakedFonts baked = bake_fonts(missing, read_debian_fonts);
    EXPECT_EQ(baked.fonts[3]->FindGlyphNoFallback(0xE000), nullptr);
    EXPECT_EQ(static_cast<unsigned>(baked.fonts[3]->FindGlyph(0xE000)->Codepoint), 0xFFFDu);
    ExtraGlyphs again;
    EXPECT_TRUE(glyphs_baked(private_use, baked.extra, again)) << "tried once, never baked again";
}

// Waits for a bake the refresh started; false when none arrives in a minute.
bool install_when_baked(FontRefresh& refresh, ImGuiIO& io) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!refresh.install_ready(io)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The refresh bakes off the frame and hands the atlas over between frames;
// a text whose characters are all baked starts nothing.
TEST(FontRefresh, BakesOnlyWhenACharacterIsMissingAndInstallsBetweenFrames) {
    testing::ImGuiHarness harness;
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* own = io.Fonts;
    int bakes = 0;
    {
        FontRefresh refresh(bake_fonts(), [&] {
            ++bakes;
            return read_debian_fonts();
        });
        EXPECT_TRUE(refresh.need("Müller.mp4"));
        EXPECT_FALSE(refresh.install_ready(io)) << "nothing to install";
        EXPECT_FALSE(refresh.need("展示.mp4"));
        refresh.bake_missing();
        EXPECT_FALSE(refresh.need("展示.mp4"));
        refresh.bake_missing();  // asked again while baking: the same bake
        ASSERT_TRUE(install_when_baked(refresh, io));
        EXPECT_EQ(io.Fonts, refresh.current().atlas.get());
        EXPECT_EQ(io.FontDefault, font(16));
        EXPECT_NE(font(17)->FindGlyphNoFallback(0x5C55), nullptr);  // 展
        EXPECT_TRUE(refresh.need("展示.mp4"));
        EXPECT_TRUE(refresh.need("示展"));
        EXPECT_FALSE(refresh.install_ready(io));
        EXPECT_EQ(bakes, 1);
        io.Fonts = own;  // the harness's context frees its own atlas
    }
    install_fonts(io);
}

// What entering admin mode shows at once (the folder's videos, the mapped
// names, the two paths) is baked before it is entered.
TEST(FontRefresh, AdminNamesAreBakedAheadOfAdminMode) {
    testing::ImGuiHarness harness;
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* own = io.Fonts;
    test::ScratchFolder dir;
    std::filesystem::create_directory(dir.path("Видео"));
    for (const char* name : {"Выставка.mp4", "展示.mp4", "Жук.txt"}) dir.write(std::string("Видео/") + name, "");
    Config config;
    config.video_directory = dir.path("Видео");
    config.logo.path = "/srv/Ἀθῆναι/logo.png";
    TagMappingStore mappings(dir.path("mapping.json"));
    ASSERT_TRUE(mappings.assign("0000000001", "전시회.mp4"));
    {
        FontRefresh refresh(bake_fonts(), read_debian_fonts);
        bake_admin_names_ahead(config, mappings, refresh);
        ASSERT_TRUE(install_when_baked(refresh, io));
        for (const std::string& text : {std::string("Выставка.mp4"), std::string("展示.mp4"), std::string("전시회.mp4"),
                                        config.video_directory, config.logo.path})
            EXPECT_TRUE(refresh.need(text)) << text;
        EXPECT_FALSE(refresh.need("Жук")) << "a file that is no video is never shown";
        io.Fonts = own;  // the harness's context frees its own atlas
    }
    install_fonts(io);
}

}  // namespace
}  // namespace tessivo
