#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "player/yuv_to_rgb.h"
#include "player_test_support.h"

namespace tessivo {
namespace {

using test::drive;
using test::media;

// Colour bars 32 pixels wide, 256 x 64 in all (tests/fixtures/make_media.sh).
constexpr int kBars = 8, kBarWidth = 32, kWidth = 256, kHeight = 64;
constexpr int kTolerance = 3;  // levels of 255 from the ffmpeg tool's own conversion

struct ColourCase {
    const char* clip;  // without extension: .mp4 the clip, .rgb ffmpeg's RGB of its first picture
    YuvMatrix matrix;
    bool full_range;
    int bits;
    bool as_decoded;  // a layout the screen takes as it is
};

const ColourCase kCases[] = {
    {"bars_601_tv_yuv420p", YuvMatrix::Bt601, false, 8, true},
    {"bars_601_pc_yuv420p", YuvMatrix::Bt601, true, 8, true},
    {"bars_709_tv_yuv420p", YuvMatrix::Bt709, false, 8, true},
    {"bars_709_pc_yuv420p", YuvMatrix::Bt709, true, 8, true},  // decodes as yuvj420p
    {"bars_709_tv_yuv420p10le", YuvMatrix::Bt709, false, 10, true},
    {"bars_601_pc_yuv420p10le", YuvMatrix::Bt601, true, 10, true},
    {"bars_709_tv_yuv444p", YuvMatrix::Bt709, false, 8, false},
};

using Rgb = std::array<int, 3>;

// The reference colour at the middle of each bar.
std::array<Rgb, kBars> reference_bars(const std::string& clip) {
    std::ifstream in(media(clip + ".rgb"), std::ios::binary);
    const std::vector<char> rgb{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::array<Rgb, kBars> bars{};
    if (rgb.size() != static_cast<std::size_t>(kWidth * kHeight * 3)) {
        ADD_FAILURE() << "reference of " << clip << " has " << rgb.size() << " bytes";
        return bars;
    }
    for (int i = 0; i < kBars; ++i) {
        const auto at = static_cast<std::size_t>(((kHeight / 2) * kWidth + i * kBarWidth + kBarWidth / 2) * 3);
        for (int c = 0; c < 3; ++c) bars[i][c] = static_cast<unsigned char>(rgb[at + c]);
    }
    return bars;
}

// The third picture: the converter's state carries over from one picture to the next.
std::shared_ptr<const VideoFrame> third_picture_as(const std::string& clip, PictureKind kind, bool halved = false) {
    PlayerOptions options;
    options.pictures = kind;
    if (halved) options.shown_size = [](int width, int height) { return PictureSize{width / 2, height / 2}; };
    auto view = open_player_view(media(clip + ".mp4"), options);
    if (!view.ok()) {
        ADD_FAILURE() << view.error().detailed();
        return nullptr;
    }
    view.value()->start();
    auto seen = drive(**view, [](const test::Playback& p, ViewState) { return p.frames.size() >= 3; });
    return seen.frames.size() < 3 ? nullptr : seen.frames[2];
}

int sample(const VideoFrame& f, int plane, int x, int y, int component = 0, int components = 1) {
    const uint8_t* row = f.planes[plane] + static_cast<std::ptrdiff_t>(y) * f.strides[plane];
    const int index = x * components + component;
    if (f.yuv.sample_bytes == 1) return row[index];
    return (row[index * 2] | (row[index * 2 + 1] << 8)) >> f.yuv.shift;
}

// What the screen's shader makes of the YUV picture at (x, y).
Rgb shaded(const VideoFrame& f, int x, int y) {
    const float largest = static_cast<float>((1 << f.yuv.bits) - 1);
    std::array<float, 3> yuv{static_cast<float>(sample(f, 0, x, y)), 0, 0};
    if (f.layout == PixelLayout::Nv12) {
        yuv[1] = static_cast<float>(sample(f, 1, x / 2, y / 2, 0, 2));
        yuv[2] = static_cast<float>(sample(f, 1, x / 2, y / 2, 1, 2));
    } else {
        yuv[1] = static_cast<float>(sample(f, 1, x / 2, y / 2));
        yuv[2] = static_cast<float>(sample(f, 2, x / 2, y / 2));
    }
    for (float& v : yuv) v /= largest;
    const auto rgb = rgb_of(yuv_to_rgb(f.yuv), yuv);
    return {static_cast<int>(std::lround(rgb[0] * 255)), static_cast<int>(std::lround(rgb[1] * 255)),
            static_cast<int>(std::lround(rgb[2] * 255))};
}

Rgb bgra_at(const VideoFrame& f, int x, int y) {
    const uint8_t* px = f.planes[0] + static_cast<std::ptrdiff_t>(y) * f.strides[0] + x * 4;
    return {px[2], px[1], px[0]};
}

// `scale`: of the picture, 2 for one at half the size.
void expect_bars(const std::array<Rgb, kBars>& want, const std::function<Rgb(int x, int y)>& got, int scale = 1) {
    for (int i = 0; i < kBars; ++i) {
        const Rgb colour = got((i * kBarWidth + kBarWidth / 2) / scale, kHeight / 2 / scale);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(colour[c], want[i][c], kTolerance) << "bar " << i << " channel "
                                                           << "RGB"[c];
        }
    }
}

// Each matrix, range and depth keeps its colours, converted on the decoder
// side to BGRA (where a full-range BT.709 picture once showed BT.601's) or
// handed over as planes the screen converts.
TEST(PictureColours, EachMatrixRangeAndDepthKeepsItsColours) {
    for (const ColourCase& c : kCases) {
        SCOPED_TRACE(c.clip);
        const auto want = reference_bars(c.clip);

        const auto bgra = third_picture_as(c.clip, PictureKind::Bgra);
        ASSERT_TRUE(bgra);
        EXPECT_EQ(bgra->layout, PixelLayout::Bgra);
        ASSERT_EQ(bgra->width, kWidth);
        ASSERT_EQ(bgra->height, kHeight);
        expect_bars(want, [&](int x, int y) { return bgra_at(*bgra, x, y); });

        // At half the size: a 4K video on a full-HD screen takes a path of its own.
        const auto half = third_picture_as(c.clip, PictureKind::Bgra, true);
        ASSERT_TRUE(half);
        ASSERT_EQ(half->width, kWidth / 2);
        ASSERT_EQ(half->height, kHeight / 2);
        expect_bars(
            want, [&](int x, int y) { return bgra_at(*half, x, y); }, 2);

        const auto yuv = third_picture_as(c.clip, PictureKind::Yuv);
        ASSERT_TRUE(yuv);
        EXPECT_EQ(yuv->layout, PixelLayout::Yuv420);
        EXPECT_EQ(yuv->yuv.matrix, c.matrix);
        EXPECT_EQ(yuv->yuv.full_range, c.full_range);
        EXPECT_EQ(yuv->yuv.bits, c.bits);
        EXPECT_EQ(yuv->yuv.sample_bytes, c.bits > 8 ? 2 : 1);
        // Taken as decoded: the decoder's own buffers, held by reference, no copy.
        EXPECT_EQ(yuv->decoded != nullptr, c.as_decoded);
        EXPECT_EQ(yuv->pixels.empty(), c.as_decoded);
        ASSERT_EQ(yuv->width, kWidth);
        ASSERT_EQ(yuv->height, kHeight);
        expect_bars(want, [&](int x, int y) { return shaded(*yuv, x, y); });
    }
}

// The arithmetic the shader applies, against colours worked out by hand from
// each standard's luma weights.
TEST(PictureColours, YuvToRgbFollowsEachStandard) {
    struct Case {
        const char* what;
        YuvFormat format;
        std::array<float, 3> yuv;  // codes
        std::array<float, 3> rgb;
    };
    const Case cases[] = {
        {"BT.709 video range: 75% yellow", {YuvMatrix::Bt709, false, 8}, {168, 44, 136}, {0.7503f, 0.7476f, 0.0f}},
        {"BT.709 video range: black and white", {YuvMatrix::Bt709, false, 8}, {235, 128, 128}, {1, 1, 1}},
        {"BT.601 full range: pure red", {YuvMatrix::Bt601, true, 8}, {76, 85, 255}, {0.9966f, 0.0006f, 0.0f}},
        {"BT.601 video range at 10 bits: grey", {YuvMatrix::Bt601, false, 10}, {502, 512, 512}, {0.5f, 0.5f, 0.5f}},
        {"BT.2020 video range at 10 bits: white", {YuvMatrix::Bt2020, false, 10}, {940, 512, 512}, {1, 1, 1}},
        {"below black is clamped", {YuvMatrix::Bt709, false, 8}, {0, 128, 128}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float largest = static_cast<float>((1 << c.format.bits) - 1);
        const auto rgb = rgb_of(yuv_to_rgb(c.format), {c.yuv[0] / largest, c.yuv[1] / largest, c.yuv[2] / largest});
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 0.004f) << "RGB"[i];
    }
}

}  // namespace
}  // namespace tessivo
