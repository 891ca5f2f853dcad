// Every size of picture is converted whole, turned every way, on both picture
// paths: each column reaches the frame (the rightmost has a colour of its
// own), and the frame's planes lie inside its buffer with the alignment and
// padding FFmpeg's vector code needs. That code writes whole blocks of
// pixels, so a buffer sized to the picture alone overflowed or lost its last
// columns; scripts/memcheck.sh runs these tests under valgrind, which sees
// FFmpeg's own reads and writes where AddressSanitizer does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/picture_converter.h"
#include "player_test_support.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tessivo {
namespace {

constexpr int kAlign = 64;  // what FFmpeg asks of the rows and planes it works on

// Luma of column x of a picture `width` wide whose rightmost `band` columns
// are white: video-range steps that tell each column from its neighbours.
int luma_at(int x, int width, int band) { return x >= width - band ? 235 : 16 + 24 * (x % 8); }

// A picture as a decoder gives it (planes from av_frame_get_buffer) in
// `format`: the luma above, each column `repeat` times, in every row, and
// neutral chroma.
AvFramePtr make_picture(AVPixelFormat format, int width, int height, int band, int repeat = 1) {
    AvFramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const int shift = d->comp[0].depth - 8;
    const auto put = [&](int plane, int x, int y, int value) {
        uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
        if (shift == 0) {
            row[x] = static_cast<uint8_t>(value);
        } else {
            const int word = value << shift;
            row[2 * x] = static_cast<uint8_t>(word & 0xff);
            row[2 * x + 1] = static_cast<uint8_t>(word >> 8);
        }
    };
    const int chroma_width = AV_CEIL_RSHIFT(width, d->log2_chroma_w);
    const int chroma_height = AV_CEIL_RSHIFT(height, d->log2_chroma_h);
    // The padding past each row as a decoder may leave it: anything. No
    // pixel shown may come from it.
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : chroma_height;
        std::memset(frame->data[plane], 0xee, static_cast<std::size_t>(frame->linesize[plane]) * rows);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(0, x, y, luma_at(x / repeat, width / repeat, band));
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < chroma_height; ++y)
            for (int x = 0; x < chroma_width; ++x) put(plane, x, y, 128);
    return frame;
}

// The grey a luma code shows as, 0 to 255.
int grey_of(int luma) { return static_cast<int>(std::lround((luma - 16) * 255.0 / 219.0)); }

// The stored column that shows at (x, y) of a `width` x `height` picture
// (`width` wide as stored) turned clockwise by `rotation`.
int stored_column(int x, int y, int width, int rotation) {
    switch (rotation) {
        case 90: return y;
        case 180: return width - 1 - x;
        case 270: return width - 1 - y;
        default: return x;
    }
}

// Positions to look at along a side of `length`: all of a small picture,
// the edges and the middle of a large one.
std::vector<int> looked_at(int length) {
    std::vector<int> at;
    if (length <= 96) {
        for (int i = 0; i < length; ++i) at.push_back(i);
        return at;
    }
    for (int i : {0, 1, length / 2, length - 2, length - 1}) at.push_back(i);
    return at;
}

// Plane `plane` of `f`, `rows` rows of `row_bytes`, lies in the frame's
// buffer, aligned and padded as FFmpeg asks.
void expect_inside(const VideoFrame& f, int plane, int row_bytes, int rows) {
    SCOPED_TRACE("plane " + std::to_string(plane));
    const auto start = reinterpret_cast<uintptr_t>(f.planes[plane]);
    EXPECT_EQ(start % kAlign, 0u);
    EXPECT_EQ(f.strides[plane] % kAlign, 0);
    EXPECT_GE(f.strides[plane], row_bytes);
    const auto begin = reinterpret_cast<uintptr_t>(f.pixels.data());
    const uintptr_t end = begin + f.pixels.size();
    EXPECT_GE(start, begin);
    // The last row padded to its stride: the vector code may fill all of it.
    EXPECT_LE(start + static_cast<uintptr_t>(f.strides[plane]) * static_cast<uintptr_t>(rows), end);
}

struct Conversion {
    std::string what;
    AVPixelFormat format;
    int width, height;              // decoded
    int shown_width, shown_height;  // converted to, before rotation
};

// BGRA: every looked-at pixel is the grey of its stored column (exact when
// not scaled), the rightmost stored column white.
void check_bgra(const Conversion& c, int band, int rotation) {
    SCOPED_TRACE(c.what + " turned " + std::to_string(rotation));
    const bool halved = 2 * c.shown_width == c.width;
    const bool scaled = c.shown_width != c.width && !halved;
    // Scaled, the columns next to the band are mixed with it: only the band's
    // inner half is known.
    const int known_from = scaled ? c.shown_width - band / 2 : 0;
    const AvFramePtr picture = halved ? make_picture(c.format, c.width, c.height, band, 2)
                                      : make_picture(c.format, c.width, c.height, band * c.width / c.shown_width);
    ASSERT_TRUE(picture);
    PictureConverter converter(std::make_shared<FramePool>());
    const auto out = converter.to_bgra(*picture, c.shown_width, c.shown_height, rotation);
    ASSERT_TRUE(out);
    const bool sideways = rotation == 90 || rotation == 270;
    ASSERT_EQ(out->width, sideways ? c.shown_height : c.shown_width);
    ASSERT_EQ(out->height, sideways ? c.shown_width : c.shown_height);
    expect_inside(*out, 0, out->width * 4, out->height);
    const auto check = [&](int x, int y) {
        const uint8_t* px = out->planes[0] + static_cast<std::ptrdiff_t>(y) * out->strides[0] + x * 4;
        const int column = stored_column(x, y, c.shown_width, rotation);
        if (column < known_from) return true;
        const int want = grey_of(luma_at(column, c.shown_width, band));
        for (int i = 0; i < 3; ++i) {
            if (std::abs(px[i] - want) > 2) {
                ADD_FAILURE() << "at " << x << "," << y << " (column " << column << " as stored): " << int{px[i]}
                              << " in channel "
                              << "BGR"[i] << ", want " << want;
                return false;
            }
        }
        if (px[3] != 255) ADD_FAILURE() << "alpha " << int{px[3]} << " at " << x << "," << y;
        return px[3] == 255;
    };
    for (const int y : looked_at(out->height))
        for (int x = 0; x < out->width; ++x)
            if (!check(x, y)) return;
    for (const int x : looked_at(out->width))
        for (int y = 0; y < out->height; ++y)
            if (!check(x, y)) return;
}

// YUV: the planes at the decoded size as they are (a layout the screen
// takes) or converted to 4:2:0, every luma column as coded, chroma neutral.
void check_yuv(const Conversion& c, int rotation) {
    SCOPED_TRACE(c.what + " turned " + std::to_string(rotation));
    const AvFramePtr picture = make_picture(c.format, c.width, c.height, 1);
    ASSERT_TRUE(picture);
    PictureConverter converter(std::make_shared<FramePool>());
    const auto out = converter.to_yuv(*picture, c.width, c.height, rotation);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->layout, PixelLayout::Yuv420);
    ASSERT_EQ(out->width, c.width);
    ASSERT_EQ(out->height, c.height);
    EXPECT_EQ(out->rotation, rotation);
    const int bytes = out->yuv.sample_bytes;
    const int chroma_width = (c.width + 1) / 2, chroma_height = (c.height + 1) / 2;
    if (!out->pixels.empty()) {  // converted here: the planes are ours
        expect_inside(*out, 0, c.width * bytes, c.height);
        for (int plane = 1; plane < 3; ++plane) expect_inside(*out, plane, chroma_width * bytes, chroma_height);
    }
    const auto sample = [&](int plane, int x, int y) {
        const uint8_t* row = out->planes[plane] + static_cast<std::ptrdiff_t>(y) * out->strides[plane];
        const int code = bytes == 1 ? row[x] : row[2 * x] | row[2 * x + 1] << 8;
        return code >> (out->yuv.bits - 8);
    };
    for (const int y : looked_at(c.height)) {
        for (int x = 0; x < c.width; ++x) {
            ASSERT_EQ(sample(0, x, y), luma_at(x, c.width, 1)) << "luma at " << x << "," << y;
        }
    }
    for (const int y : looked_at(chroma_height)) {
        for (int x = 0; x < chroma_width; ++x) {
            ASSERT_NEAR(sample(1, x, y), 128, 1) << "U at " << x << "," << y;
            ASSERT_NEAR(sample(2, x, y), 128, 1) << "V at " << x << "," << y;
        }
    }
}

std::vector<Conversion> conversions_at_own_size() {
    std::vector<std::pair<int, int>> sizes = {{2, 2},       {3, 5},      {360, 640},   {426, 240},  {854, 480},
                                              {1080, 1080}, {1366, 768}, {1921, 1081}, {4094, 2158}};
    for (int width = 1; width <= 64; ++width) sizes.emplace_back(width, 2);
    std::vector<Conversion> all;
    for (const auto& [w, h] : sizes) {
        for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P10LE}) {
            all.push_back(
                {std::to_string(w) + "x" + std::to_string(h) + " " + av_get_pix_fmt_name(format), format, w, h, w, h});
        }
    }
    return all;
}

TEST(PictureSizes, EveryColumnOfEverySizeReachesABgraPictureTurnedEveryWay) {
    for (const Conversion& c : conversions_at_own_size())
        for (const int rotation : {0, 90, 180, 270}) check_bgra(c, 1, rotation);
}

// Reduced to the size shown: halved (a 4K picture on a full-HD screen takes
// a path of its own), or scaled by swscale.
TEST(PictureSizes, ReducedPicturesKeepTheirRightEdge) {
    const Conversion cases[] = {
        {"1708x960 halved", AV_PIX_FMT_YUV420P, 1708, 960, 854, 480},
        {"852x480 halved", AV_PIX_FMT_YUV420P, 852, 480, 426, 240},
        {"4 x 2 halved", AV_PIX_FMT_YUV420P, 4, 2, 2, 1},
        {"1921x1081 to 1366x768", AV_PIX_FMT_YUV420P, 1921, 1081, 1366, 768},
        {"4094x2158 to 1917x1010", AV_PIX_FMT_YUV420P, 4094, 2158, 1917, 1010},
        {"640x360 4:4:4 to 426x240", AV_PIX_FMT_YUV444P, 640, 360, 426, 240},
    };
    for (const Conversion& c : cases)
        for (const int rotation : {0, 90, 180, 270}) check_bgra(c, 8, rotation);
}

TEST(PictureSizes, EveryColumnOfEverySizeReachesTheYuvPlanes) {
    for (const Conversion& c : conversions_at_own_size())
        for (const int rotation : {0, 90, 180, 270}) check_yuv(c, rotation);
}

}  // namespace
}  // namespace tessivo
