#include <gtest/gtest.h>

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
