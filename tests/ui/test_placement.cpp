#include <gtest/gtest.h>

#include <array>

#include "player/display_size.h"
#include "ui/logo_loader.h"
#include "ui/placement.h"

namespace tessivo {
namespace {

const Rect PANEL{0, 0, 1920, 1080};

struct LogoCase {
    LogoDisplayMode mode;
    float lw, lh;
    Rect expected;
};

TEST(LogoPlacement, ModesInAFullHdPanel) {
    const LogoCase cases[] = {
        {LogoDisplayMode::Centered, 200, 100, {860, 490, 200, 100}},
        {LogoDisplayMode::Fit, 200, 100, {0, 60, 1920, 960}},
        {LogoDisplayMode::Stretched, 200, 100, PANEL},
        {LogoDisplayMode::Centered, 4000, 2000, {0, 60, 1920, 960}},
        {LogoDisplayMode::Fit, 4000, 2000, {0, 60, 1920, 960}},
        {LogoDisplayMode::Centered, 1024, 1024, {448, 28, 1024, 1024}},
        {LogoDisplayMode::Fit, 1024, 1024, {420, 0, 1080, 1080}},
    };
    for (const auto& c : cases) EXPECT_EQ(logo_rect(c.mode, c.lw, c.lh, PANEL), c.expected);
}

TEST(LogoPlacement, TilesCoverThePanelRowByRow) {
    const auto tiles = logo_tiles(200, 100, PANEL);
    ASSERT_EQ(tiles.size(), 10u * 11u);
    EXPECT_EQ(tiles.front(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(tiles[9], (Rect{1800, 0, 200, 100}));
    EXPECT_EQ(tiles.back(), (Rect{1800, 1000, 200, 100}));  // last row clipped by 20
    EXPECT_TRUE(logo_tiles(200, 100, {0, 0, 0, 1080}).empty());
}

// Only the visible part of a logo becomes a texture, with a transparent pixel
// kept around it, and it is drawn where that part of the whole image goes.
TEST(LogoPlacement, OnlyTheVisiblePartIsUploadedAndItLandsWhereItWasInTheWhole) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> visible;  // (x, y) of pixels with alpha > 0
        ImagePart expected;
    };
    const Case cases[] = {
        {"one pixel inside", {{2, 1}}, {1, 0, 3, 3, 6, 4}},
        {"at a corner", {{0, 0}}, {0, 0, 2, 2, 6, 4}},
        {"touching the far edges", {{5, 3}, {3, 2}}, {2, 1, 4, 3, 6, 4}},
        {"nothing visible", {}, {0, 0, 0, 0, 6, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage image{6, 4, std::vector<uint8_t>(6 * 4 * 4, 255)};
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0;
        for (auto [x, y] : c.visible) image.pixels[(y * 6 + x) * 4 + 3] = 1;
        EXPECT_EQ(visible_part(image), c.expected);
    }
    RgbaImage opaque{3, 2, std::vector<uint8_t>(3 * 2 * 4, 255)};
    EXPECT_EQ(visible_part(opaque), (ImagePart{0, 0, 3, 2, 3, 2}));

    EXPECT_EQ(part_rect({100, 50, 600, 400}, {1, 0, 3, 3, 6, 4}), (Rect{200, 50, 300, 300}));
}

struct VideoCase {
    ScaleMode mode;
    float vw, vh;
    Rect expected;
};

TEST(VideoPlacement, ScaleModes) {
    const VideoCase cases[] = {
        {ScaleMode::Fit, 640, 480, {240, 0, 1440, 1080}},  // 4:3: 240 black columns each side
        {ScaleMode::Fill, 640, 480, {0, 0, 1920, 1440}},   // top at 0, bottom cut
        {ScaleMode::Stretch, 640, 480, PANEL},
        {ScaleMode::Native, 640, 480, {640, 300, 640, 480}},
        {ScaleMode::Fit, 2520, 1080, {0, 128.571426f, 1920, 822.857117f}},  // 21:9: bands above and below
        {ScaleMode::Fit, 1080, 1920, {656.25f, 0, 607.5f, 1080}},           // portrait
        {ScaleMode::Native, 3840, 2160, {-960, 0, 3840, 2160}},             // overflows both ways
    };
    for (const auto& c : cases) {
        const Rect r = video_rect(c.mode, c.vw, c.vh, PANEL);
        EXPECT_NEAR(r.x, c.expected.x, 0.01);
        EXPECT_NEAR(r.y, c.expected.y, 0.01);
        EXPECT_NEAR(r.w, c.expected.w, 0.01);
        EXPECT_NEAR(r.h, c.expected.h, 0.01);
    }
}

// Pictures whose pixels are not square (DVD and broadcast transfers) take the
// shape of their display size in every scale mode, turned pictures included.
TEST(VideoPlacement, PixelShapeCorrectedInEveryScaleMode) {
    struct Stored {
        int width, height;
        SampleAspect aspect;
        int rotation;
    };
    const Rect square_fit{240, 0, 1440, 1080}, square_fill{0, 0, 1920, 1440};
    const struct {
        const char* name;
        Stored stored;
        int shown_width, shown_height;
        std::array<Rect, 4> fit_fill_stretch_native;
    } cases[] = {
        {"PAL 16:9", {720, 576, {64, 45}, 0}, 1024, 576, {PANEL, PANEL, PANEL, Rect{448, 252, 1024, 576}}},
        {"PAL 4:3", {720, 576, {16, 15}, 0}, 768, 576, {square_fit, square_fill, PANEL, Rect{576, 252, 768, 576}}},
        {"NTSC 16:9",
         {720, 480, {32, 27}, 0},
         853,
         480,
         {Rect{0.375f, 0, 1919.25f, 1080}, Rect{0, 0, 1920, 1080.42f}, PANEL, Rect{533.5f, 300, 853, 480}}},
        {"NTSC 4:3, narrow pixels",
         {720, 480, {8, 9}, 0},
         720,
         540,
         {square_fit, square_fill, PANEL, Rect{600, 270, 720, 540}}},
        {"PAL 16:9 turned",
         {720, 576, {64, 45}, 90},
         576,
         1024,
         {Rect{656.25f, 0, 607.5f, 1080}, Rect{0, 0, 1920, 3413.33f}, PANEL, Rect{672, 28, 576, 1024}}},
        {"square", {640, 480, {1, 1}, 0}, 640, 480, {square_fit, square_fill, PANEL, Rect{640, 300, 640, 480}}},
        {"unknown", {640, 480, {0, 1}, 0}, 640, 480, {square_fit, square_fill, PANEL, Rect{640, 300, 640, 480}}},
        {"damaged (1000:1)",
         {640, 480, {1000, 1}, 0},
         640,
         480,
         {square_fit, square_fill, PANEL, Rect{640, 300, 640, 480}}},
    };
    const ScaleMode modes[] = {ScaleMode::Fit, ScaleMode::Fill, ScaleMode::Stretch, ScaleMode::Native};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& in = c.stored;
        const PictureSize shown = display_size(in.width, in.height, in.aspect, in.rotation);
        EXPECT_EQ(shown.width, c.shown_width);
        EXPECT_EQ(shown.height, c.shown_height);
        for (std::size_t m = 0; m < 4; ++m) {
            const Rect r =
                video_rect(modes[m], static_cast<float>(shown.width), static_cast<float>(shown.height), PANEL);
            const Rect& expected = c.fit_fill_stretch_native[m];
            EXPECT_NEAR(r.x, expected.x, 0.01) << "mode " << m;
            EXPECT_NEAR(r.y, expected.y, 0.01) << "mode " << m;
            EXPECT_NEAR(r.w, expected.w, 0.01) << "mode " << m;
            EXPECT_NEAR(r.h, expected.h, 0.01) << "mode " << m;
        }
    }
}

// What a video is converted to: the pixels it covers on screen (the player
// never enlarges beyond its own size); native keeps its own pixels.
TEST(VideoPlacement, CoveredPixels) {
    using Size = std::optional<std::pair<int, int>>;
    const struct {
        ScaleMode mode;
        int vw, vh;
        Size expected;
    } cases[] = {
        {ScaleMode::Fit, 3840, 2160, Size{{1920, 1080}}},
        {ScaleMode::Fit, 2880, 2160, Size{{1440, 1080}}},   // 4:3
        {ScaleMode::Fill, 2880, 2160, Size{{1920, 1440}}},  // the covering size, cut by the screen
        {ScaleMode::Stretch, 2880, 2160, Size{{1920, 1080}}},
        {ScaleMode::Fit, 1080, 1920, Size{{608, 1080}}},  // 607.5 rounded
        {ScaleMode::Native, 3840, 2160, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(covered_pixels(c.mode, c.vw, c.vh, PANEL), c.expected);
    EXPECT_EQ(covered_pixels(ScaleMode::Fit, 3840, 2160, {0, 0, 0, 0}), std::nullopt);
}

// The window is not cleared under a picture that covers it: only a picture
// that leaves no pixel of it uncovered may skip the clear.
TEST(VideoPlacement, WhetherAPictureCoversTheWholePanel) {
    const struct {
        ScaleMode mode;
        float vw, vh;
        bool covers;
    } cases[] = {
        {ScaleMode::Fit, 3840, 2160, true},   // the same shape
        {ScaleMode::Fit, 1920, 1088, false},  // 2 columns short on each side: 1905.9 wide
        {ScaleMode::Fit, 3840, 2161, true},   // 1919.1 wide: under half a pixel short each side
        {ScaleMode::Fit, 2880, 2160, false},  // 4:3, black columns
        {ScaleMode::Fill, 2880, 2160, true},  // cut at the bottom
        {ScaleMode::Stretch, 640, 480, true},  {ScaleMode::Native, 1280, 720, false},  // centred with black around it
        {ScaleMode::Native, 3840, 2160, true},                                         // larger than the panel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(covers_whole(video_rect(c.mode, c.vw, c.vh, PANEL), PANEL), c.covers) << c.vw << "x" << c.vh;
    }
}

}  // namespace
}  // namespace tessivo
