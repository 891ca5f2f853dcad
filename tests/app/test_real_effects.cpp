// The effects start-up gives the kiosk, on its own player and config saver:
// the player's ends are taken once, a stopped or missing view counts as ended,
// and saves reach config.json in either timing. The player opens a scripted
// view, in the caller's thread, so no media is decoded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/kiosk_app.h"
#include "app/kiosk_effects.h"
#include "support/scratch_folder.h"

namespace tessivo {
namespace {

// A view whose ends and state the test sets.
struct ScriptedView final : PlayerView {
    int* ends;
    ViewState* now_state;
    ScriptedView(int* ends_left, ViewState* state) : ends(ends_left), now_state(state) {}
    Status attach_audio(AudioSink&) override { return {}; }
    void start() override {}
    void stop() override {}
    ViewState state() const override { return *now_state; }
    FirstPicture first_picture() const override { return FirstPicture::Ready; }
    float width() const override { return 16; }
    float height() const override { return 9; }
    std::optional<Instant> next_frame_due(Instant) const override { return std::nullopt; }
    std::string subtitle_text(Instant) const override { return {}; }
    uint64_t frames_dropped() const override { return 0; }
    std::shared_ptr<const VideoFrame> take_due_frame(Instant) override { return nullptr; }
    bool take_end() override {
        if (*ends == 0) return false;
        --*ends;
        return true;
    }
};

// An output that only notes the level it is given.
struct GainSink final : AudioSink {
    std::atomic<float>* level;
    explicit GainSink(std::atomic<float>* given) : level(given) {}
    AudioSpec spec() const override { return {}; }
    void set_mixer(Mixer) override {}
    void resume() override {}
    double buffered_seconds() const override { return 0.0; }
    bool lost() const override { return false; }
    bool reopen() override { return true; }
    void set_gain(float gain) override { level->store(gain); }
};

struct RealEffectsFixture {
    test::ScratchFolder dir;
    std::atomic<float> output_level{-1.0f};
    int ends = 0;
    ViewState view_state = ViewState::Playing;
    std::unique_ptr<KioskApp> app;
    KioskEffects effects;

    RealEffectsFixture() {
        Config config;
        app = std::make_unique<KioskApp>(KioskApp{
            .config = config,
            .config_path = dir.path("config.json"),
            .player = VideoPlayer(
                std::make_unique<GainSink>(&output_level),
                [this](const std::string&, const PlayerOptions&) -> Result<std::unique_ptr<PlayerView>> {
                    return std::unique_ptr<PlayerView>(std::make_unique<ScriptedView>(&ends, &view_state));
                },
                [](const std::function<void()>& task) { task(); }),
            .idle_screen = {},
            .update_receiver = nullptr,
            .update_outcome = std::nullopt,
            .tag_reader = TagReader(config.input_timeout_ms, false),
            .state = IdleState{},
            .mapping_store = std::make_shared<TagMappingStore>(dir.path("mapping.json")),
            .key_logging = false,
            .hooks = {},
            .effects = {},
        });
        effects = real_effects(*app);
    }
};

TEST(RealEffects, EachEndOfThePlayersViewIsTakenOnceAndAStoppedOrMissingViewHasEnded) {
    RealEffectsFixture fx;
    EXPECT_TRUE(fx.effects.take_video_end()) << "nothing loaded";
    EXPECT_FALSE(fx.effects.opening());

    fx.dir.write("a.mp4", "");
    ASSERT_TRUE(fx.effects.play(fx.dir.path("a.mp4")).ok());
    EXPECT_TRUE(fx.effects.opening());
    const auto opened = fx.effects.take_open_outcome();
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->ok());
    EXPECT_EQ(fx.effects.take_open_outcome(), std::nullopt) << "told once";
    EXPECT_FALSE(fx.effects.opening());

    EXPECT_FALSE(fx.effects.take_video_end()) << "playing, no end yet";
    fx.ends = 2;
    EXPECT_TRUE(fx.effects.take_video_end());
    EXPECT_EQ(fx.ends, 1) << "one end taken per call";
    EXPECT_TRUE(fx.effects.take_video_end());
    EXPECT_FALSE(fx.effects.take_video_end()) << "the looping view plays on";
    fx.view_state = ViewState::Stopped;
    EXPECT_TRUE(fx.effects.take_video_end()) << "nothing more to come";

    fx.view_state = ViewState::Playing;
    fx.effects.stop();
    EXPECT_EQ(fx.app->player.view(), nullptr);
    EXPECT_TRUE(fx.effects.take_video_end());
}

TEST(RealEffects, PlayRefusesAPathWithNothingThereAtOnce) {
    RealEffectsFixture fx;
    const std::string gone = fx.dir.path("gone.mp4");
    const Status played = fx.effects.play(gone);
    ASSERT_FALSE(played.ok());
    EXPECT_EQ(played.error().message, "Video file not found: " + gone);
    EXPECT_FALSE(fx.effects.opening());
}

TEST(RealEffects, SavesReachTheConfigFileInEitherTiming) {
    RealEffectsFixture fx;
    Config config = fx.app->config;
    config.playback_cooldown_ms = 4321;
    ASSERT_TRUE(fx.effects.save(config, SaveTiming::Waiting).ok());
    EXPECT_EQ(Config::load(fx.dir.path("config.json"))->playback_cooldown_ms, 4321u);

    config.playback_cooldown_ms = 1234;
    ASSERT_TRUE(fx.effects.save(config, SaveTiming::InBackground).ok());
    fx.app->config_saver->flush();
    EXPECT_EQ(Config::load(fx.dir.path("config.json"))->playback_cooldown_ms, 1234u);

    fx.app->config_path = fx.dir.path("missing/config.json");
    const Status failed = fx.effects.save(config, SaveTiming::Waiting);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find(fx.app->config_path), std::string::npos) << failed.error().message;
}

// While normalizing, each video starts at volume times its measured file's
// correction: -33 LUFS brought to -23 is +10 dB. A file not yet measured, and
// every file when not normalizing, plays at the volume alone.
TEST(RealEffects, PlayGivesTheVideoTheMediaChecksLoudnessGain) {
    for (const bool normalize : {true, false}) {
        SCOPED_TRACE(normalize ? "normalizing" : "checking only");
        RealEffectsFixture fx;
        std::filesystem::create_directory(fx.dir.path("videos"));
        fx.dir.write("videos/loud.mp4", "");
        fx.dir.write("unmeasured.mp4", "");
        fx.app->media_check = std::make_shared<MediaChecker>(MediaChecker::Options{
            .folder = fx.dir.path("videos"),
            .cache_path = fx.dir.path("cache.json"),
            .settings = {.enabled = true, .normalize = normalize, .target_lufs = -23.0, .max_boost_db = 12.0},
            .check =
                [](const std::string&, bool, const KeepChecking&) {
                    MediaCheck found;
                    found.playable = true;
                    found.has_sound = true;
                    found.loudness_measured = true;
                    found.loudness = Loudness{-33.0, -20.0};
                    return found;
                },
            .on_thread_start = {},
            .on_counts = {},
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fx.app->media_check->passes() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(fx.app->media_check->passes(), 1u);

        const std::string loud = fx.dir.path("videos/loud.mp4");
        ASSERT_TRUE(fx.effects.play(loud).ok());
        const float volume = VideoPlayer::kDefaultVolume;
        EXPECT_NEAR(fx.output_level.load(), normalize ? volume * std::pow(10.0f, 0.5f) : volume, 1e-4);
        EXPECT_EQ(fx.effects.loudness_gain_db(loud), normalize ? std::optional(10.0) : std::nullopt);

        ASSERT_TRUE(fx.effects.play(fx.dir.path("unmeasured.mp4")).ok());
        EXPECT_NEAR(fx.output_level.load(), volume, 1e-4);
    }
}

}  // namespace
}  // namespace tessivo
