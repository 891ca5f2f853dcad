#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "decoder/hdr_conversion.h"
#include "player/tone_map.h"
#include "player/tone_map_pass.h"
#include "player_test_support.h"

namespace tessivo {
namespace {

using test::drive;
using test::media;

// Sixteen patches of 32 x 32 in two rows, 256 x 64 in all (tests/fixtures/make_hdr_clips.sh).
constexpr int kWidth = 256, kHeight = 64, kPatch = 32;
// Levels of 255 from the ffmpeg tool's own tone-mapped picture: the mean
// over the patches, and the worst channel of any pixel. The goal is 6 and
// 20; held tighter, because a tone map to the wrong peak (1000 cd/m2 where
// the stream says 1500) is only 2.7 and 10 off.
constexpr double kMeanTolerance = 1.5;
constexpr int kWorstTolerance = 5;

struct HdrCase {
    const char* clip;  // without extension: .mkv the clip, .rgb ffmpeg's tone-mapped RGB of its first picture
    Transfer transfer;
    float peak;
};

const HdrCase kCases[] = {
    {"hdr_pq_cll", Transfer::Pq, 15.0f},        // MaxCLL 1500 cd/m2 counts before the 4000 cd/m2 display
    {"hdr_pq_mastering", Transfer::Pq, 20.0f},  // no MaxCLL: the 2000 cd/m2 display
    {"hdr_hlg", Transfer::Hlg, 10.0f},          // no light levels: 1000 cd/m2
};

using Rgb = std::array<int, 3>;

std::vector<unsigned char> reference(const std::string& clip) {
    std::ifstream in(media(clip + ".rgb"), std::ios::binary);
    std::vector<unsigned char> rgb{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (rgb.size() != static_cast<std::size_t>(kWidth * kHeight * 3)) {
        ADD_FAILURE() << "reference of " << clip << " has " << rgb.size() << " bytes";
        rgb.assign(static_cast<std::size_t>(kWidth * kHeight * 3), 0);
    }
    return rgb;
}

std::shared_ptr<const VideoFrame> third_picture_as(const std::string& clip, PictureKind kind, bool halved = false) {
    PlayerOptions options;
    options.pictures = kind;
    if (halved) options.shown_size = [](int width, int height) { return PictureSize{width / 2, height / 2}; };
    auto view = open_player_view(media(clip + ".mkv"), options);
    if (!view.ok()) {
        ADD_FAILURE() << view.error().detailed();
        return nullptr;
    }
    view.value()->start();
    auto seen = drive(**view, [](const test::Playback& p, ViewState) { return p.frames.size() >= 3; });
    return seen.frames.size() < 3 ? nullptr : seen.frames[2];
}

struct Difference {
    double mean = 0.0;
    int worst = 0;
};

// The inner half of every patch (its edges carry the chroma filters' own
// differences), at `scale` 2 for a picture at half the size.
Difference compare(const std::vector<unsigned char>& want, const std::function<Rgb(int x, int y)>& got, int scale = 1) {
    Difference d;
    long total = 0, count = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int inside_x = x % kPatch, inside_y = y % kPatch;
            if (inside_x < kPatch / 4 || inside_x >= kPatch * 3 / 4 || inside_y < kPatch / 4 ||
                inside_y >= kPatch * 3 / 4 || x % scale != 0 || y % scale != 0) {
                continue;
            }
            const Rgb colour = got(x / scale, y / scale);
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(colour[c] - want[static_cast<std::size_t>((y * kWidth + x) * 3 + c)]);
                total += diff;
                ++count;
                d.worst = std::max(d.worst, diff);
            }
        }
    }
    d.mean = count ? static_cast<double>(total) / static_cast<double>(count) : 255.0;
    return d;
}

void expect_close(const Difference& d, const std::string& what) {
    std::cout << what << ": mean " << d.mean << ", worst " << d.worst << " levels\n";
    EXPECT_LE(d.mean, kMeanTolerance) << what;
    EXPECT_LE(d.worst, kWorstTolerance) << what;
}

Rgb bgra_at(const VideoFrame& f, int x, int y) {
    const uint8_t* px = f.planes[0] + static_cast<std::ptrdiff_t>(y) * f.strides[0] + x * 4;
    return {px[2], px[1], px[0]};
}

int word(const VideoFrame& f, int plane, int x, int y) {
    const uint8_t* row = f.planes[plane] + static_cast<std::ptrdiff_t>(y) * f.strides[plane];
    return row[x * 2] | (row[x * 2 + 1] << 8);
}

// What the screen's shader makes of the YUV picture at (x, y).
Rgb shaded(const VideoFrame& f, int x, int y) {
    const float largest = static_cast<float>((1 << f.yuv.bits) - 1);
    const std::array<float, 3> sample{static_cast<float>(word(f, 0, x, y)) / largest,
                                      static_cast<float>(word(f, 1, x / 2, y / 2)) / largest,
                                      static_cast<float>(word(f, 2, x / 2, y / 2)) / largest};
    const auto rgb = sdr_rgb(f.yuv, f.hdr, sample);
    return {static_cast<int>(std::lround(rgb[0] * 255)), static_cast<int>(std::lround(rgb[1] * 255)),
            static_cast<int>(std::lround(rgb[2] * 255))};
}

// PQ and HLG pictures show as the SDR picture ffmpeg's zscale and Hable
// tone map make of them (where they once showed as if SDR, 54 to 67 levels
// off), with the stream's light levels: converted on the decoder side to
// BGRA, at the picture's size and at half of it (a 4K video on a full-HD
// screen), or handed to the screen's shader with the signal it needs.
TEST(HdrPictures, ShowAsFfmpegsToneMappedPicture) {
    for (const HdrCase& c : kCases) {
        SCOPED_TRACE(c.clip);
        const auto want = reference(c.clip);

        const auto bgra = third_picture_as(c.clip, PictureKind::Bgra);
        ASSERT_TRUE(bgra);
        ASSERT_EQ(bgra->layout, PixelLayout::Bgra);
        ASSERT_EQ(bgra->width, kWidth);
        ASSERT_EQ(bgra->height, kHeight);
        expect_close(compare(want, [&](int x, int y) { return bgra_at(*bgra, x, y); }),
                     std::string(c.clip) + " as BGRA");

        const auto half = third_picture_as(c.clip, PictureKind::Bgra, true);
        ASSERT_TRUE(half);
        ASSERT_EQ(half->width, kWidth / 2);
        ASSERT_EQ(half->height, kHeight / 2);
        expect_close(compare(
                         want, [&](int x, int y) { return bgra_at(*half, x, y); }, 2),
                     std::string(c.clip) + " as BGRA at half the size");

        const auto yuv = third_picture_as(c.clip, PictureKind::Yuv);
        ASSERT_TRUE(yuv);
        ASSERT_EQ(yuv->layout, PixelLayout::Yuv420);
        EXPECT_EQ(yuv->yuv.matrix, YuvMatrix::Bt2020);
        EXPECT_EQ(yuv->hdr.transfer, c.transfer);
        EXPECT_TRUE(yuv->hdr.bt2020);
        EXPECT_FLOAT_EQ(yuv->hdr.peak, c.peak);
        expect_close(compare(want, [&](int x, int y) { return shaded(*yuv, x, y); }),
                     std::string(c.clip) + " as YUV, shaded");
    }
}

// A picture large enough to be tone-mapped on several threads comes out
// whole, as one pass over it gives it.
TEST(HdrPictures, LargePictureSplitOverThreadsIsWhole) {
    constexpr int kShownWidth = 1280, kShownHeight = 720;
    AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P10LE;
    frame->width = 2 * kShownWidth;
    frame->height = 2 * kShownHeight;
    frame->color_trc = AVCOL_TRC_SMPTE2084;
    frame->color_primaries = AVCOL_PRI_BT2020;
    frame->colorspace = AVCOL_SPC_BT2020_NCL;
    frame->color_range = AVCOL_RANGE_MPEG;
    ASSERT_GE(av_frame_get_buffer(frame.get(), 64), 0);
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? frame->width : kShownWidth, height = plane == 0 ? frame->height : kShownHeight;
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(frame->data[plane] +
                                                    static_cast<std::ptrdiff_t>(y) * frame->linesize[plane]);
            for (int x = 0; x < width; ++x) row[x] = static_cast<uint16_t>(64 + (x * (7 + plane) + y * 13) % 877);
        }
    }
    HdrConversion conversion(std::make_shared<FramePool>());
    const HdrSignal signal = conversion.signal_of(*frame);
    ASSERT_EQ(signal.transfer, Transfer::Pq);
    const auto out = conversion.to_bgra(*frame, signal, kShownWidth, kShownHeight, 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->strides[0], kShownWidth * 4);
    std::vector<uint8_t> want(static_cast<std::size_t>(kShownWidth * kShownHeight * 4));
    const HdrPlanes planes{frame->data[0],
                           frame->data[1],
                           frame->data[2],
                           frame->linesize[0],
                           frame->linesize[1],
                           frame->linesize[2],
                           true};
    tone_map_rows(tone_map_tables(YuvFormat{YuvMatrix::Bt2020, false, 10, 2, 0}, signal), planes, kShownWidth, 0,
                  kShownHeight, want.data(), kShownWidth * 4);
    EXPECT_EQ(std::memcmp(out->planes[0], want.data(), want.size()), 0);
}

}  // namespace
}  // namespace tessivo
