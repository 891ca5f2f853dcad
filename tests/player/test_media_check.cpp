// The media check of one file (this build's decoders), the loudness meter and
// the gain rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "decoder/loudness_meter.h"
#include "decoder/media_probe.h"
#include "player/loudness_gain.h"
#include "player_test_support.h"
#include "support/scratch_folder.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using test::media;

constexpr double kInf = std::numeric_limits<double>::infinity();
const KeepChecking kAlways = [] { return true; };

// Stereo 1 kHz at `dbfs` (peak, each channel) for `seconds`, then `silence` seconds of zeros.
std::vector<float> tone(double dbfs, double seconds, double silence = 0.0, int rate = 48000) {
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    const auto sounding = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(2 * (sounding + static_cast<size_t>(silence * rate)), 0.0f);
    for (size_t i = 0; i < sounding; ++i) {
        const auto value =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate));
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    return samples;
}

Loudness measure(const std::vector<float>& stereo) {
    auto meter = LoudnessMeter::create(2, 48000);
    EXPECT_TRUE(meter);
    EXPECT_TRUE(meter->add(stereo.data(), stereo.size() / 2));
    return meter->result();
}

TEST(LoudnessMeter, MeasuresTheReferenceTonesAndGatesSilence) {
    // EBU Tech 3341 case 1, and the same 10 dB lower.
    EXPECT_NEAR(measure(tone(-23.0, 20.0)).integrated_lufs, -23.0, 0.1);
    EXPECT_NEAR(measure(tone(-33.0, 20.0)).integrated_lufs, -33.0, 0.1);
    // A minute of silence after the tone is below the absolute gate: it does not pull the figure down.
    EXPECT_NEAR(measure(tone(-23.0, 20.0, 60.0)).integrated_lufs, -23.0, 0.1);
    // A sine's true peak is its sample peak.
    EXPECT_NEAR(measure(tone(-23.0, 20.0)).true_peak_dbtp, -23.0, 0.2);

    const Loudness silence = measure(tone(-23.0, 0.0, 10.0));
    EXPECT_EQ(silence.integrated_lufs, -kInf);
    EXPECT_EQ(silence.true_peak_dbtp, -kInf);
    EXPECT_EQ(normalizing_gain_db(silence, -23.0, 12.0), 0.0);
}

TEST(LoudnessMeter, RefusesAFormatWithoutChannelsOrRate) {
    EXPECT_FALSE(LoudnessMeter::create(0, 48000));
    EXPECT_FALSE(LoudnessMeter::create(2, 0));
}

TEST(NormalizingGain, FollowsTargetBoostLimitAndPeakCeiling) {
    struct Case {
        const char* what;
        std::optional<Loudness> measured;
        double target, max_boost, gain;
    };
    const Case cases[] = {
        {"unmeasured plays as it is", std::nullopt, -23, 12, 0},
        {"silent plays as it is", Loudness{-kInf, -kInf}, -23, 12, 0},
        {"on target", Loudness{-23, -10}, -23, 12, 0},
        {"too loud is turned down", Loudness{-13, -0.5}, -23, 12, -10},
        {"quiet is boosted", Loudness{-30, -15}, -23, 12, 7},
        {"boost stops at the limit", Loudness{-40, -30}, -23, 12, 12},
        {"boost stops at the peak ceiling", Loudness{-30, -4}, -23, 12, 3},
        {"a peak over the ceiling gets no boost", Loudness{-30, 0.5}, -23, 12, 0},
        {"nor a cut beyond the loudness rule", Loudness{-23, 1.0}, -23, 12, 0},
        {"zero limit: never louder", Loudness{-40, -30}, -23, 0, 0},
        {"another target", Loudness{-23, -20}, -16, 12, 7},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(normalizing_gain_db(c.measured, c.target, c.max_boost), c.gain, 1e-9) << c.what;
}

struct Verdict {
    const char* file;
    bool playable;
    const char* reason;  // part of it
    bool has_sound;
};

TEST(MediaCheckFile, TellsWhichFilesPlayAndWhy) {
    const Verdict verdicts[] = {
        {"h264_aac.mp4", true, "", true},
        {"vp9_opus.webm", true, "", true},
        {"silent.mp4", true, "", false},
        {"unknown_audio.mp4", true, "", false},  // plays its picture without sound
        {"long_sound.mkv", true, "", true},      // the sound outlasts the pictures
        {"long_sound.mp4", true, "", true},
        {"truncated.mp4", false, "Cut short", true},  // index at the front: opens, fails near the end
        {"truncated.mkv", false, "Cut short", true},  // index lost with the end
        {"no_decoder_avs2.ts", false, "no decoder for avs2 in this build", false},
        {"huge_declared.mkv", false, "Picture too large", false},
        {"no_pictures.mkv", false, "No picture could be decoded", true},
        {"audio_only.mp4", false, "No video stream", true},
        {"not_a_video.mp4", false, "", false},
    };
    for (const Verdict& v : verdicts) {
        SCOPED_TRACE(v.file);
        const MediaCheck result = check_media_file(media(v.file), false, kAlways);
        EXPECT_EQ(result.playable, v.playable) << result.reason;
        EXPECT_NE(result.reason.find(v.reason), std::string::npos) << result.reason;
        if (!v.playable) { EXPECT_FALSE(result.reason.empty()); }
        if (v.playable || result.reason.starts_with("Cut short")) { EXPECT_EQ(result.has_sound, v.has_sound); }
        EXPECT_FALSE(result.loudness_measured);
    }
}

TEST(MediaCheckFile, RecordsWhatIsInAGoodFile) {
    const MediaCheck good = check_media_file(media("h264_aac.mp4"), false, kAlways);
    EXPECT_EQ(good.video_codec, "h264");
    EXPECT_EQ(good.sound_codec, "aac");
    EXPECT_EQ(good.width, 320);
    EXPECT_EQ(good.height, 240);
    EXPECT_NEAR(good.duration_seconds, 2.0, 0.1);

    const MediaCheck unknown = check_media_file(media("unknown_audio.mp4"), false, kAlways);
    EXPECT_FALSE(unknown.has_sound);
    EXPECT_NE(unknown.sound_note.find("no decoder"), std::string::npos) << unknown.sound_note;
}

TEST(MediaCheckFile, MeasuresTheLoudnessOfTheSoundTrack) {
    const MediaCheck tone = check_media_file(media("tone_23dbfs.mkv"), true, kAlways);
    ASSERT_TRUE(tone.playable) << tone.reason;
    EXPECT_TRUE(tone.loudness_measured);
    ASSERT_TRUE(tone.loudness);
    EXPECT_NEAR(tone.loudness->integrated_lufs, -23.0, 0.1);

    // Measured, with no sound to measure: no gain.
    const MediaCheck silent = check_media_file(media("silent.mp4"), true, kAlways);
    EXPECT_TRUE(silent.loudness_measured);
    EXPECT_FALSE(silent.loudness);
}

TEST(MediaCheckFile, NeverOpensAFifoOrAFolder) {
    test::ScratchFolder folder;
    std::filesystem::create_directory(folder.path("folder.mp4"));
    EXPECT_EQ(check_media_file(folder.path("folder.mp4"), false, kAlways).reason, "Not a regular file");
    EXPECT_FALSE(check_media_file(folder.path("missing.mp4"), false, kAlways).reason.empty());
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    // A FIFO with no writer would block an open for reading forever.
    ASSERT_TRUE(test::make_fifo(folder.path("fifo.mp4")));
    EXPECT_EQ(check_media_file(folder.path("fifo.mp4"), false, kAlways).reason, "Not a regular file");
}

TEST(MediaCheckFile, StopsWhenAsked) {
    int asked = 0;
    const MediaCheck stopped = check_media_file(media("tone_23dbfs.mkv"), true, [&] { return ++asked < 3; });
    EXPECT_FALSE(stopped.playable);
    EXPECT_EQ(stopped.reason, "Stopped");
}

}  // namespace
}  // namespace tessivo
