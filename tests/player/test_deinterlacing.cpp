#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "player_test_support.h"

namespace tessivo {
namespace {

using test::drive;
using test::media;

// Every picture of `clip` the headless kiosk is shown, as decoded planes.
std::vector<std::shared_ptr<const VideoFrame>> pictures_of(const std::string& clip) {
    PlayerOptions options;
    options.pictures = PictureKind::Yuv;
    auto view = open_player_view(media(clip), options);
    if (!view.ok()) {
        ADD_FAILURE() << view.error().detailed();
        return {};
    }
    view.value()->start();
    auto seen =
        drive(**view, [](const test::Playback& p, ViewState state) { return p.ends_seen > 0 || test::ended(state); });
    EXPECT_FALSE(seen.timed_out) << clip;
    return seen.frames;
}

int luma(const VideoFrame& f, int x, int y) { return f.planes[0][static_cast<std::ptrdiff_t>(y) * f.strides[0] + x]; }

// Sum of the differences between each line and the next: a woven picture of
// something in motion has teeth along every moving edge.
long line_differences(const VideoFrame& f) {
    long sum = 0;
    for (int y = 0; y + 1 < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) sum += std::abs(luma(f, x, y) - luma(f, x, y + 1));
    }
    return sum;
}

long picture_difference(const VideoFrame& a, const VideoFrame& b) {
    long sum = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) sum += std::abs(luma(a, x, y) - luma(b, x, y));
    }
    return sum;
}

// Each picture shown against the progressive source at its time.
void expect_fields_without_combing(const std::vector<std::shared_ptr<const VideoFrame>>& source,
                                   const std::vector<std::shared_ptr<const VideoFrame>>& shown) {
    ASSERT_GE(shown.size(), 10u);
    const long source_lines = line_differences(*source.front());
    // What the square's move in one field's time changes.
    const long one_field_of_motion = picture_difference(*source[0], *source[1]);

    int second_fields = 0;
    for (const auto& picture : shown) {
        ASSERT_EQ(picture->width, 320);
        ASSERT_EQ(picture->height, 240);
        EXPECT_LT(line_differences(*picture), source_lines * 3 / 2) << "combed picture at " << picture->pts;
        // One picture per field, 20 ms apart: every other one falls between two woven pictures.
        const long step = std::lround(picture->pts / 0.02);
        EXPECT_NEAR(picture->pts, static_cast<double>(step) * 0.02, 0.002);
        if (step % 2 == 1) ++second_fields;
        // And it is the square where the progressive source had it then.
        for (const auto& original : source) {
            if (std::abs(original->pts - picture->pts) > 0.005) continue;
            EXPECT_LT(picture_difference(*picture, *original), one_field_of_motion / 3)
                << "picture at " << picture->pts;
        }
    }
    EXPECT_GE(second_fields, 3);
}

// tests/fixtures/make_media.sh: the same moving square, 50 progressive
// pictures a second and 25 interlaced ones, either field first.
TEST(Deinterlacing, InterlacedPicturesShowEachFieldWithoutCombing) {
    const auto source = pictures_of("moving_box_50p.mkv");
    ASSERT_GE(source.size(), 10u);
    for (const char* clip : {"moving_box_25i.mkv", "moving_box_25i_bff.ts"}) {
        SCOPED_TRACE(clip);
        expect_fields_without_combing(source, pictures_of(clip));
    }
}

TEST(Deinterlacing, ProgressivePicturesAreLeftAsDecoded) {
    const auto shown = pictures_of("line_stripes_progressive.mkv");
    ASSERT_FALSE(shown.empty());
    for (const auto& picture : shown) {
        const double pictures = picture->pts / 0.04;  // 25 a second, none added
        EXPECT_NEAR(pictures, std::round(pictures), 0.05);
        for (int y = 0; y < picture->height; ++y) {
            ASSERT_EQ(luma(*picture, picture->width / 2, y), y % 2 ? 235 : 16) << "row " << y;
        }
    }
}

}  // namespace
}  // namespace tessivo
