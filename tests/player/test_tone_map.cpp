#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "player/row_split.h"
#include "player/tone_map.h"
#include "player/tone_map_pass.h"

namespace tessivo {
namespace {

// The curves against the standards' own figures: PQ's 100 and 1000 cd/m2
// points and its half signal (92.2 cd/m2), HLG's reference white at half
// signal (a twelfth of the scene's light) and its full signal on a 1000
// cd/m2 display.
TEST(ToneMap, CurvesGiveTheStandardsLight) {
    struct Case {
        const char* what;
        double got, want, within;
    };
    const Case cases[] = {
        {"PQ black", pq_to_light(0.0), 0.0, 1e-9},
        {"PQ 100 cd/m2 at 0.508", pq_to_light(0.508078), 1.0, 1e-4},
        {"PQ half signal", pq_to_light(0.5), 0.92246, 1e-4},
        {"PQ 983 cd/m2 at 0.75", pq_to_light(0.75), 9.8338, 1e-3},
        {"PQ full signal", pq_to_light(1.0), 100.0, 1e-6},
        {"PQ above the signal is clipped", pq_to_light(1.2), 100.0, 1e-6},
        {"HLG half signal: a twelfth, to the 1.2", hlg_to_light(0.5), 10.0 * std::pow(1.0 / 12.0, 1.2), 1e-6},
        {"HLG quarter signal", hlg_to_light(0.25), 10.0 * std::pow(0.0625 / 3.0, 1.2), 1e-6},
        {"HLG full signal: 1000 cd/m2", hlg_to_light(1.0), 10.0, 1e-5},
        {"HLG below black", hlg_to_light(-0.1), 0.0, 1e-12},
        // By hand: (10 (1.5 + 0.05) + 0.004) / (10 (1.5 + 0.5) + 0.06) - 0.02 / 0.3.
        {"Hable at 10", hable(10.0), 15.504 / 20.06 - 0.02 / 0.3, 1e-9},
        {"Hable at 0", hable(0.0), 0.0, 1e-12},
        {"SDR signal of white", sdr_signal(1.0), 1.0, 1e-12},
        {"SDR signal of 18% grey", sdr_signal(0.18), std::pow(0.18, 1 / 2.4), 1e-12},
        {"SDR signal keeps the sign", sdr_signal(-0.0788), -std::pow(0.0788, 1 / 2.4), 1e-12},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.within) << c.what;
}

// ITU-R BT.2087's matrix, to its four decimals.
TEST(ToneMap, Bt2020ToBt709IsTheStandardsMatrix) {
    const Matrix3 want{1.6605, -0.5876, -0.0728, -0.1246, 1.1329, -0.0083, -0.0182, -0.1006, 1.1187};
    const Matrix3 got = bt2020_to_bt709();
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "element " << i;
}

TEST(ToneMap, PeakFromTheStreamsLightLevels) {
    struct Case {
        double max_content_light, mastering_max;
        float want;
    };
    const Case cases[] = {
        {1500, 4000, 15.0f},  // the brightest pixel counts before the display
        {0, 2000, 20.0f},     // MaxCLL unknown
        {0, 0, 10.0f},        // neither: 1000 cd/m2
        {40, 0, 1.0f},        // never below SDR white
        {20000, 0, 100.0f},   // nor beyond PQ
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(hdr_peak(c.max_content_light, c.mastering_max), c.want)
            << c.max_content_light << ", " << c.mastering_max;
    }
}

int level(double v) { return static_cast<int>(std::lround(v * 255.0)); }

// Whole pictures' worth against what the ffmpeg tool gave for the same
// codes (tests/fixtures/make_hdr_clips.sh, peak 1000 cd/m2): a grey, and a
// red beyond BT.709 that an SDR file clips by its colour differences, not
// channel by channel (which would show 255, 0, 0).
TEST(ToneMap, SdrOfHdrSamplesIsFfmpegs) {
    struct Case {
        const char* what;
        Transfer transfer;
        std::array<float, 3> codes;  // 10-bit video range
        std::array<int, 3> want;
    };
    const Case cases[] = {
        {"PQ grey", Transfer::Pq, {609, 512, 512}, {212, 212, 212}},
        {"PQ red beyond BT.709", Transfer::Pq, {396, 448, 736}, {218, 0, 0}},
        {"PQ green", Transfer::Pq, {577, 349, 304}, {0, 227, 0}},
        {"HLG grey", Transfer::Hlg, {609, 512, 512}, {155, 155, 155}},
        {"HLG red", Transfer::Hlg, {396, 448, 736}, {215, 0, 41}},
        {"HLG near black", Transfer::Hlg, {116, 512, 512}, {15, 15, 15}},
    };
    const YuvFormat format{YuvMatrix::Bt2020, false, 10, 2, 0};
    for (const Case& c : cases) {
        const std::array<float, 3> sample{c.codes[0] / 1023.0f, c.codes[1] / 1023.0f, c.codes[2] / 1023.0f};
        const auto rgb = sdr_rgb(format, HdrSignal{c.transfer, true, 10.0f}, sample);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(level(rgb[i]), c.want[i], 1) << c.what << " "
                                                     << "RGB"[i];
    }
}

// The pass over every pixel gives the reference's picture within a level,
// eight, four and one at a time (15 columns), as
// decoded 4:2:0 at half size and as 4:4:4, reading and writing rows at
// their own strides and nothing beyond them.
TEST(ToneMap, PassMatchesTheReferenceAtAnyStride) {
    constexpr int kWidth = 15, kHeight = 3, kGuard = 0x5a;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> luma(64, 940), chroma(64, 960);
    const YuvFormat format{YuvMatrix::Bt2020, false, 10, 2, 0};
    for (const Transfer transfer : {Transfer::Pq, Transfer::Hlg}) {
        for (const bool halve : {false, true}) {
            SCOPED_TRACE(std::string(transfer == Transfer::Pq ? "PQ" : "HLG") + (halve ? " halved" : " 4:4:4"));
            const HdrSignal signal{transfer, true, 15.0f};
            const ToneMapTables tables = tone_map_tables(format, signal);
            const int luma_width = halve ? 2 * kWidth : kWidth, luma_height = halve ? 2 * kHeight : kHeight;
            // Rows padded by 3 samples, the picture 5 rows into bigger planes.
            const auto make = [&](int width, int height, std::uniform_int_distribution<int>& codes) {
                std::vector<float> plane(static_cast<std::size_t>((width + 3) * height));
                for (auto& v : plane) v = static_cast<float>(codes(random));
                return plane;
            };
            const auto y = make(luma_width, luma_height, luma);
            const auto u = make(kWidth, kHeight, chroma), v = make(kWidth, kHeight, chroma);
            const auto at = [](const std::vector<float>& plane, int width, int x, int row) {
                return plane[static_cast<std::size_t>(row * (width + 3) + x)];
            };
            const int dst_stride = kWidth * 4 + 12;
            std::vector<uint8_t> bgra(static_cast<std::size_t>(dst_stride * kHeight), kGuard);
            const auto words = [](const std::vector<float>& plane) {
                return std::vector<uint16_t>(plane.begin(), plane.end());
            };
            const auto y_words = words(y), u_words = words(u), v_words = words(v);
            const HdrPlanes planes{reinterpret_cast<const uint8_t*>(y_words.data()),
                                   reinterpret_cast<const uint8_t*>(u_words.data()),
                                   reinterpret_cast<const uint8_t*>(v_words.data()),
                                   (luma_width + 3) * 2,
                                   (kWidth + 3) * 2,
                                   (kWidth + 3) * 2,
                                   halve};
            tone_map_rows(tables, planes, kWidth, 0, kHeight, bgra.data(), dst_stride);
            for (int row = 0; row < kHeight; ++row) {
                for (int x = 0; x < kWidth; ++x) {
                    float mean = at(y, luma_width, x, row);
                    if (halve) {
                        mean = (at(y, luma_width, 2 * x, 2 * row) + at(y, luma_width, 2 * x + 1, 2 * row) +
                                at(y, luma_width, 2 * x, 2 * row + 1) + at(y, luma_width, 2 * x + 1, 2 * row + 1)) /
                               4.0f;
                    }
                    const auto want =
                        sdr_rgb(format, signal,
                                {mean / 1023.0f, at(u, kWidth, x, row) / 1023.0f, at(v, kWidth, x, row) / 1023.0f});
                    const uint8_t* px = &bgra[static_cast<std::size_t>(row * dst_stride + x * 4)];
                    EXPECT_NEAR(px[2], level(want[0]), 1) << x << "," << row;
                    EXPECT_NEAR(px[1], level(want[1]), 1) << x << "," << row;
                    EXPECT_NEAR(px[0], level(want[2]), 1) << x << "," << row;
                    EXPECT_EQ(px[3], 255);
                }
                for (int pad = kWidth * 4; pad < dst_stride; ++pad)
                    EXPECT_EQ(bgra[static_cast<std::size_t>(row * dst_stride + pad)], kGuard) << "row " << row;
            }
        }
    }
}

}  // namespace
}  // namespace tessivo

namespace tessivo {
namespace {

// Every row of every picture is done exactly once, whatever the slices and
// however many pictures follow one another; fewer rows than threads too.
TEST(RowSplit, EachRowOnceOverManyPictures) {
    for (const int helpers : {0, 1, 3}) {
        RowSplit split(helpers);
        for (const int rows : {1, 2, 3, 1080, 7}) {
            for (int picture = 0; picture < 50; ++picture) {
                std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
                split.run(rows, [&](int first, int end) {
                    for (int r = first; r < end; ++r) seen[static_cast<std::size_t>(r)].fetch_add(1);
                });
                for (int r = 0; r < rows; ++r)
                    ASSERT_EQ(seen[static_cast<std::size_t>(r)].load(), 1) << helpers << " helpers, row " << r;
            }
        }
    }
}

}  // namespace
}  // namespace tessivo
