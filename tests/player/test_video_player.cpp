#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "player_test_support.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using test::media;

TEST(VideoPlayer, PlaysAndStopsWithTheLogLinesOfTheSlot) {
    test::LogCapture log;
    auto owned = std::make_unique<test::FakeAudioSink>();
    // Taken before ownership moves into the player, so the test can still steer and inspect the
    // device. It is valid only as long as the player keeps the sink.
    auto& sink = *owned;
    VideoPlayer player(std::move(owned), open_player_view);
    ASSERT_TRUE(player.has_audio());

    const std::string path = media("h264_aac.mp4");
    ASSERT_TRUE(test::play_now(player, path).ok());
    ASSERT_NE(player.view(), nullptr);
    EXPECT_EQ(player.view()->state(), ViewState::Playing);
    EXPECT_EQ(player.view()->first_picture(), FirstPicture::Ready);
    EXPECT_TRUE(sink.has_mixer());
    EXPECT_EQ(log.count("info Playing video: " + path), 1);

    player.stop();
    // The second stop finds nothing loaded and must stay silent: the log count below is still 1.
    player.stop();
    EXPECT_EQ(player.view(), nullptr);
    EXPECT_TRUE(test::eventually([&] { return !sink.has_mixer(); })) << "a disposed view no longer feeds the device";
    EXPECT_EQ(log.count("info Stopping video playback"), 1);
}

TEST(VideoPlayer, TheOutputPlaysAtTheVolumeTimesEachVideosGainAndMovesDeviceOnlyAtAStart) {
    auto owned = std::make_unique<test::FakeAudioSink>();
    auto& sink = *owned;
    VideoPlayer player(std::move(owned), open_player_view);
    EXPECT_EQ(sink.gain.load(), 0.5f) << "the fixed level from the start";
    player.set_volume(0.4f);
    ASSERT_TRUE(test::play_now(player, media("h264_aac.mp4"), 0.5f).ok());
    EXPECT_FLOAT_EQ(sink.gain.load(), 0.2f);
    player.set_volume(0.8f);  // during the video: this video's gain stays
    EXPECT_FLOAT_EQ(sink.gain.load(), 0.4f);
    player.set_audio_device("HDMI");
    ASSERT_TRUE(test::play_now(player, media("h264_aac.mp4")).ok());
    EXPECT_FLOAT_EQ(sink.gain.load(), 0.8f) << "the next video has its own gain";
    EXPECT_EQ(sink.video_start_devices(), (std::vector<std::string>{"", "HDMI"}))
        << "the device asked for during a video is looked for when the next one starts";
}

TEST(VideoPlayer, FailuresLeaveNothingLoaded) {
    struct Case {
        std::string path;
        std::string message;
        bool has_cause;
    };
    const std::string missing = media("missing.mp4");
    const std::vector<Case> cases = {
        {missing, "Video file not found: " + missing, false},
        {media("not_a_video.mp4"), "Failed to create video player for: " + media("not_a_video.mp4"), true},
        {media("audio_only.mp4"), "Failed to create video player for: " + media("audio_only.mp4"), true},
        // Opens, but no picture ever decodes: it must not leave the kiosk opening or playing nothing.
        {media("no_pictures.mkv"), "Failed to create video player for: " + media("no_pictures.mkv"), true},
    };
    VideoPlayer player(std::make_unique<test::FakeAudioSink>(), open_player_view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new capture for each case starts the count at zero. The failed open of the case before
        // left nothing loaded, so playing silent.mp4 logs no stop, and the single line counted
        // below comes from the failing play replacing it.
        test::LogCapture log;
        ASSERT_TRUE(test::play_now(player, media("silent.mp4")).ok());
        const Status status = test::play_now(player, c.path);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message, c.message);
        EXPECT_EQ(!status.error().cause.empty(), c.has_cause);
        EXPECT_EQ(player.view(), nullptr);
        EXPECT_EQ(log.count("info Stopping video playback"), 1) << "the old video went first";
    }
}

// The kiosk looks for the outcome of an open only when the player wakes it:
// each wake, it asks once. Success and failure alike must arrive that way.
TEST(VideoPlayer, WakesTheKioskUntilTheOpenHasAnOutcome) {
    for (const char* file : {"h264_aac.mp4", "not_a_video.mp4", "no_pictures.mkv"}) {
        SCOPED_TRACE(file);
        // Declared before the player so that it is destroyed after it: the wake callback holds a
        // reference to it.
        std::atomic<int> wakes{0};
        VideoPlayer player(std::make_unique<test::FakeAudioSink>(), open_player_view);
        player.set_wake([&] { wakes.fetch_add(1); });
        ASSERT_TRUE(player.play(media(file)).ok());
        int looked_at = 0;
        std::optional<Status> outcome;
        EXPECT_TRUE(test::eventually([&] {
            if (wakes.load() == looked_at) return false;
            // The count is stored before asking for the outcome, so a wake that arrives during the
            // question still causes another look. Several wakes may be covered by one look, but an
            // outcome that came without a wake would run into the timeout.
            looked_at = wakes.load();
            outcome = player.take_open_outcome();
            return outcome.has_value();
        }));
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->ok(), std::string(file) == "h264_aac.mp4");
    }
}

TEST(VideoPlayer, PlaysWithoutAnAudioDevice) {
    VideoPlayer player(nullptr, open_player_view);
    EXPECT_FALSE(player.has_audio());
    ASSERT_TRUE(test::play_now(player, media("h264_aac.mp4")).ok());
    auto seen = test::drive(*player.view(), [](const test::Playback& p, ViewState) { return p.frames.size() > 5; });
    EXPECT_FALSE(seen.timed_out);
}

TEST(VideoPlayer, ReopensALostDeviceBeforeTheNextVideo) {
    auto owned = std::make_unique<test::FakeAudioSink>();
    auto& sink = *owned;
    VideoPlayer player(std::move(owned), open_player_view);

    sink.lost_flag = true;
    sink.reopen_works = false;
    ASSERT_TRUE(test::play_now(player, media("h264_aac.mp4")).ok())
        << "a video plays silently while the device is gone";
    // One failed attempt per play: the player goes on without sound instead of retrying or
    // refusing the video.
    EXPECT_EQ(sink.reopens.load(), 1);
    EXPECT_FALSE(sink.has_mixer());
    auto silent = test::drive(*player.view(), [](const test::Playback& p, ViewState) { return p.frames.size() > 5; });
    EXPECT_FALSE(silent.timed_out) << "pictures keep coming without a sound clock";

    sink.reopen_works = true;
    ASSERT_TRUE(test::play_now(player, media("h264_aac.mp4")).ok());
    EXPECT_EQ(sink.reopens.load(), 2);
    EXPECT_TRUE(sink.has_mixer());
    // An attached mixer alone does not show that sound arrives, so this waits for samples the
    // device counts as loud.
    auto loud =
        test::drive(*player.view(), [&](const test::Playback&, ViewState) { return sink.loud_samples.load() > 0; });
    EXPECT_FALSE(loud.timed_out);
}

TEST(VideoPlayer, OnlyADeviceThatWorkedOnceIsLoggedAsLost) {
    for (const bool opened_before : {true, false}) {
        SCOPED_TRACE(opened_before ? "lost" : "never there");
        test::LogCapture log;
        auto owned = std::make_unique<test::FakeAudioSink>();
        auto& sink = *owned;
        sink.lost_flag = true;
        sink.reopen_works = false;
        sink.opened_before = opened_before;
        VideoPlayer player(std::move(owned), open_player_view);
        ASSERT_TRUE(test::play_now(player, media("silent.mp4")).ok());
        EXPECT_EQ(log.count("warning Audio device lost; video will play without audio"), opened_before ? 1 : 0);
    }
}

TEST(VideoPlayer, SoundInAnUnknownCodecLeavesThePictureToPlayInSilence) {
    test::LogCapture log;
    auto owned = std::make_unique<test::FakeAudioSink>();
    auto& sink = *owned;
    VideoPlayer player(std::move(owned), open_player_view);
    const std::string path = media("unknown_audio.mp4");
    const Status played = test::play_now(player, path);
    ASSERT_TRUE(played.ok()) << played.error().detailed();
    EXPECT_TRUE(log.contains("Cannot play the sound of " + path + " (audio codec zzzz"));
    EXPECT_FALSE(sink.has_mixer());
    auto seen = test::drive(*player.view(), [](const test::Playback& p, ViewState) { return p.ends_seen == 1; });
    EXPECT_FALSE(seen.timed_out) << "the picture's own clock carries it to its end";
    // The end alone could also be reached by skipping the pictures; the frame count rules that
    // out.
    EXPECT_GT(seen.frames.size(), 40u);
}

TEST(VideoPlayer, AMissingDeviceIsTriedAgainEveryTwoSecondsWhileIdle) {
    test::LogCapture log;
    auto owned = std::make_unique<test::FakeAudioSink>();
    auto& sink = *owned;
    sink.lost_flag = true;  // no sound server yet at start-up
    sink.reopen_works = false;
    VideoPlayer player(std::move(owned), open_player_view);

    const Instant t0 = steady_now();
    // Polled, because a reopen asked for by keep_audio_ready() may finish after the call has
    // returned.
    auto reopens_reach = [&](int n) { return test::eventually([&] { return sink.reopens.load() == n; }); };
    // The caller passes the time in, so the test moves through a minute without sleeping. The
    // first call tries at once, 1999 ms later is too early, and exactly 2000 ms is enough.
    player.keep_audio_ready(t0);
    EXPECT_TRUE(reopens_reach(1));
    player.keep_audio_ready(t0 + std::chrono::milliseconds(1999));
    EXPECT_EQ(sink.reopens.load(), 1) << "at most once every 2 s";
    player.keep_audio_ready(t0 + std::chrono::seconds(2));
    EXPECT_TRUE(reopens_reach(2));

    ASSERT_TRUE(test::play_now(player, media("silent.mp4")).ok());
    EXPECT_EQ(sink.reopens.load(), 3) << "and before each video";
    // 60 s is far beyond the two-second interval, so the loaded video is what holds the attempt
    // back.
    player.keep_audio_ready(t0 + std::chrono::seconds(60));
    EXPECT_EQ(sink.reopens.load(), 3) << "not while a video is loaded";
    player.stop();

    sink.reopen_works = true;  // the server is up now
    player.keep_audio_ready(t0 + std::chrono::seconds(61));
    EXPECT_TRUE(reopens_reach(4));
    EXPECT_TRUE(test::eventually([&] { return log.count("info Audio device reopened") == 1; }));
    // Nine seconds after the successful reopen the interval has passed again, so the count stays
    // at 4 because the device works, not because it is too soon.
    player.keep_audio_ready(t0 + std::chrono::seconds(70));
    ASSERT_TRUE(test::play_now(player, media("h264_aac.mp4")).ok());
    EXPECT_EQ(sink.reopens.load(), 4) << "a working device is left alone";
    auto loud =
        test::drive(*player.view(), [&](const test::Playback&, ViewState) { return sink.loud_samples.load() > 0; });
    EXPECT_FALSE(loud.timed_out);
}

TEST(VideoPlayer, SoundThatStopsMidVideoDoesNotFreezeThePicture) {
    auto owned = std::make_unique<test::FakeAudioSink>();
    auto& sink = *owned;
    VideoPlayer player(std::move(owned), open_player_view);
    ASSERT_TRUE(test::play_now(player, media("h264_aac.mp4")).ok());
    // Some pictures must come first, so that the device is lost in the middle of playback and not
    // before it starts.
    auto first = test::drive(*player.view(), [](const test::Playback& p, ViewState) { return p.frames.size() > 3; });
    ASSERT_FALSE(first.timed_out);
    sink.lost_flag = true;  // the fake device stops calling the mixer
    auto rest = test::drive(*player.view(), [](const test::Playback& p, ViewState) { return p.ends_seen == 1; });
    EXPECT_FALSE(rest.timed_out);
    EXPECT_GT(rest.frames.size(), 10u);
}

TEST(VideoPlayer, PlayStopCyclesReleaseEverything) {
    VideoPlayer player(std::make_unique<test::FakeAudioSink>(), open_player_view);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(test::play_now(player, media(i % 2 ? "h264_aac.mp4" : "vp9_opus.webm")).ok());
        // Every fifth round waits for a picture; the others go on right after the open, so views
        // are torn down at different stages of playback.
        if (i % 5 == 0) {
            auto seen =
                test::drive(*player.view(), [](const test::Playback& p, ViewState) { return !p.frames.empty(); });
            ASSERT_FALSE(seen.timed_out);
        }
        // Rounds 0, 3, 6 and so on leave their view for the next play to replace. Round 49 stops
        // its own, so the stop after the loop is a repeat with nothing loaded.
        if (i % 3 != 0) player.stop();  // otherwise the next play stops it
    }
    player.stop();
    EXPECT_EQ(player.view(), nullptr);
}

// A source that never answers (a stalled share, a pipe) opens off the caller's
// thread: play() and stop() return at once, and the next video plays once the
// one given up has reached its deadline.
TEST(VideoPlayer, OpeningNeverBlocksTheCallerAndAStopGivesItUp) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    const auto fifo =
        std::filesystem::temp_directory_path() / ("tessivo-never-" + std::to_string(test::current_process_id()));
    // mkfifo fails on a path that exists, so a leftover from an earlier process with the same id
    // has to go first.
    std::filesystem::remove(fifo);
    const auto idle_writer = test::make_fifo_with_idle_writer(fifo);  // keeps the pipe open, sends nothing
    ASSERT_TRUE(idle_writer.has_value());
    const int writer = *idle_writer;
    {
        // The inner scope destroys the player before the writer closes. Closing it earlier would
        // give the reader an end of file, and the source would no longer be one that stays silent.
        test::LogCapture log;
        VideoPlayer player(std::make_unique<test::FakeAudioSink>(), open_player_view);
        PlayerOptions options;
        // Twice the 500 ms allowed below for play and stop together, so a call that waited for the
        // deadline would fail that check. It also bounds how long the abandoned open can delay the
        // next video.
        options.open_timeout_seconds = 1.0;
        player.set_view_options(options);

        const auto before = SteadyClock::now();
        ASSERT_TRUE(player.play(fifo.string()).ok());
        EXPECT_TRUE(player.opening());
        EXPECT_EQ(player.take_open_outcome(), std::nullopt);
        player.stop();
        EXPECT_FALSE(player.opening());
        EXPECT_LT(SteadyClock::now() - before, std::chrono::milliseconds(500)) << "play and stop do not wait";
        EXPECT_EQ(log.count("info Stopping video playback"), 0) << "nothing was loaded yet";

        ASSERT_TRUE(test::play_now(player, media("silent.mp4")).ok());
        ASSERT_NE(player.view(), nullptr);
        auto seen = test::drive(*player.view(), [](const test::Playback& p, ViewState) { return !p.frames.empty(); });
        EXPECT_FALSE(seen.timed_out);
    }
    ::close(writer);
    std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace tessivo
