// Every change of the output's level glides over 50 ms from where the level
// is at that moment, so that a change in the middle of a video never clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "player/output_gain.h"

namespace tessivo {
namespace {

constexpr int kRate = 44100;
constexpr int kRampFrames = 2205;  // 50 ms

// The gain of each frame, as `apply` scales a buffer of ones given in
// callbacks of `block` frames.
std::vector<float> gains(OutputGain& gain, int frames, int block) {
    std::vector<float> out;
    std::vector<float> buffer;
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        buffer.assign(static_cast<size_t>(n) * 2, 1.0f);
        gain.apply(buffer.data(), n, 2);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(buffer[2 * i], buffer[2 * i + 1]) << "both channels alike";
            out.push_back(buffer[2 * i]);
        }
    }
    return out;
}

TEST(OutputGain, AChangeGlidesOver50msAndEndsExactlyOnTheTarget) {
    for (const int block : {1, 64, 1024, 5000}) {  // whatever the device's buffer size
        SCOPED_TRACE(block);
        OutputGain gain(kRate, 0.5f);
        EXPECT_EQ(gains(gain, 100, block), std::vector<float>(100, 0.5f)) << "a level not changed is exact";
        gain.set(0.2f);
        const auto g = gains(gain, kRampFrames + 100, block);
        for (int i = 1; i < kRampFrames; ++i) {
            ASSERT_LT(g[i], g[i - 1]) << "frame " << i;
            ASSERT_NEAR(g[i - 1] - g[i], 0.3f / kRampFrames, 1e-6f) << "frame " << i;
        }
        EXPECT_GT(g[kRampFrames - 2], 0.2f);
        for (int i = kRampFrames - 1; i < kRampFrames + 100; ++i) ASSERT_EQ(g[i], 0.2f) << "frame " << i;
    }
}

TEST(OutputGain, AChangeDuringAGlideStartsFromWhereTheLevelIs) {
    OutputGain gain(kRate, 1.0f);
    gain.set(0.0f);
    const auto first = gains(gain, kRampFrames / 2, 256);
    gain.set(1.0f);
    const auto second = gains(gain, kRampFrames + 10, 256);
    // No jump at the turn: the step there is no larger than a glide's.
    EXPECT_NEAR(second.front(), first.back(), 1.5f / kRampFrames);
    EXPECT_EQ(second.back(), 1.0f);
    // A new target glides over the full 50 ms again, from half way.
    EXPECT_LT(second[kRampFrames - 2], 1.0f);
}

TEST(OutputGain, AJumpIsThereFromTheFirstSampleAndEndsAGlide) {
    OutputGain gain(kRate, 0.5f);
    gain.jump(0.0f);
    EXPECT_EQ(gains(gain, 64, 64), std::vector<float>(64, 0.0f)) << "nothing of the old level is heard";
    gain.set(1.0f);
    gains(gain, 100, 100);
    gain.jump(0.25f);  // in the middle of a glide
    EXPECT_EQ(gains(gain, kRampFrames, 256), std::vector<float>(kRampFrames, 0.25f));
}

TEST(OutputGain, SamplesAreScaledNotReplaced) {
    OutputGain gain(kRate, 0.25f);
    std::vector<float> samples{0.8f, -0.4f, 0.0f, 1.0f};
    gain.apply(samples.data(), 2, 2);
    EXPECT_EQ(samples, (std::vector<float>{0.2f, -0.1f, 0.0f, 0.25f}));
}

}  // namespace
}  // namespace tessivo
