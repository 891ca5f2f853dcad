#include <gtest/gtest.h>

#include "imgui_harness.h"
#include "ui/fonts.h"

namespace tessivo {
namespace {

// Every glyph the screens print beyond plain ASCII, at every baked size, must
// come from a real font and not from the fallback box or "?".
TEST(Fonts, EveryScreenGlyphIsBakedAtEverySize) {
    testing::ImGuiHarness harness;
    const ImWchar glyphs[] = {0x2191, 0x2193, 0x2190, 0x2192, 0x25B6, 0x25B8, 0x25CF,
                              0x25B2, 0x25BC, 0x2022, 0x2B06, 0xFFFD, 'A', 'z', '0', '%'};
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

}  // namespace
}  // namespace tessivo
