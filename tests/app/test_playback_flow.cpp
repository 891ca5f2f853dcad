// A tag starting its video, tags during playback, and what happens when a
// video ends: fades, play-next and hold-last-frame, driven through the action
// handler and the end-of-video step with a controlled clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/apply_action.h"
#include "app/frame_logic.h"
#include "app_fixture.h"
#include "player/player_test_support.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;

// A playable two-second clip under the given name in the fixture's video folder.
void add_playable(AppFixture& fx, const std::string& name) {
    std::filesystem::copy_file(test::media("h264_aac.mp4"), fx.dir.root() / "videos" / name,
                               std::filesystem::copy_options::overwrite_existing);
}

std::string video(const AppFixture& fx, const std::string& name) { return fx.dir.path("videos/" + name); }

// Playing `name` as the end-of-video step sees it once the view has ended:
// nothing is loaded in the player.
void ended_playing(AppFixture& fx, const std::string& name) {
    fx->state = PlayingState{video(fx, name), "0000000001", fx.clock, std::nullopt};
}

TEST(TagInIdle, EachOutcomeLogsAndOnlyAPlayableMappedFilePlays) {
    struct Case {
        const char* what;
        const char* mapped_to;  // nullptr: the tag is unknown
        bool playable;
        std::string log;
        bool plays;
    };
    const Case cases[] = {
        {"unknown tag", nullptr, false, "warning Unknown tag: 0000000042", false},
        {"file missing", "gone.mp4", false, "warning Video file not found: ", false},
        {"not a video", "a.mp4", false, "error Failed to play video: ", false},
        {"plays", "b.mp4", true, "info Tag 0000000042 -> playing b.mp4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"a.mp4"});  // an empty file: exists, but holds no video
        add_playable(fx, "b.mp4");
        if (c.mapped_to) {
            ASSERT_TRUE(fx->mapping_store->assign("0000000042", c.mapped_to).ok());
        }
        test::LogCapture log(&logs::core);

        apply_action(*fx, Action::TagScanned{"0000000042"});

        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind(c.log, 0), 0u) << lines.back();
        if (!c.plays) {
            EXPECT_TRUE(is_idle(fx->state));
            EXPECT_EQ(fx->player.view(), nullptr);
            continue;
        }
        const auto& playing = std::get<PlayingState>(fx->state);
        EXPECT_EQ(playing.video_path, video(fx, "b.mp4"));
        EXPECT_EQ(playing.tag, "0000000042");
        EXPECT_EQ(playing.started, fx.clock);
        EXPECT_FALSE(playing.fade);
        ASSERT_NE(fx->player.view(), nullptr);
    }
}

TEST(TagWhilePlaying, IsOnlyLoggedAndTheVideoGoesOn) {
    AppFixture fx;
    add_playable(fx, "a.mp4");
    add_playable(fx, "b.mp4");
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    ASSERT_TRUE(fx->mapping_store->assign("0000000002", "b.mp4").ok());
    apply_action(*fx, Action::TagScanned{"0000000001"});
    ASSERT_TRUE(is_playing(fx->state));
    const PlayerView* view = fx->player.view();

    test::LogCapture log(&logs::core);
    fx.advance(300ms);
    apply_action(*fx, Action::TagScanned{"0000000002"});

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"info Tag scan ignored (video playing)\n"}));
    const auto& playing = std::get<PlayingState>(fx->state);
    EXPECT_EQ(playing.video_path, video(fx, "a.mp4"));
    EXPECT_EQ(playing.tag, "0000000001");
    EXPECT_EQ(fx->player.view(), view) << "the playing view is neither replaced nor restarted";
}

TEST(EndOfVideo, FadesRunTheirCopiedDurationThenIdleWithOrWithoutTheLogo) {
    for (const bool to_black : {false, true}) {
        SCOPED_TRACE(to_black ? "fade_to_black" : "fade_to_logo");
        AppFixture fx;
        fx->config.playback.end_behavior = to_black ? EndBehavior::FadeToBlack : EndBehavior::FadeToLogo;
        fx->config.playback.fade_duration_ms = 3000;
        fx->idle_screen.show_logo = to_black;  // must be set by the fade's end either way
        ended_playing(fx, "a.mp4");
        test::LogCapture log(&logs::core);

        end_of_video_step(*fx);
        const auto& fade = std::get<PlayingState>(fx->state).fade;
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->start, fx.clock);
        EXPECT_EQ(fade->to_black, to_black);

        fx->config.playback.fade_duration_ms = 500;  // a running fade keeps its length
        fx.advance(2999ms);
        end_of_video_step(*fx);
        EXPECT_TRUE(is_playing(fx->state));

        fx.advance(1ms);
        end_of_video_step(*fx);
        EXPECT_TRUE(is_idle(fx->state));
        EXPECT_EQ(fx->idle_screen.show_logo, !to_black);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{to_black ? "info Video ended, fading to black\n"
                                                                   : "info Video ended, fading to logo\n"}))
            << "the end is noticed once per fade";
    }
}

TEST(EndOfVideo, ZeroFadeDurationEndsInTheNextFrame) {
    AppFixture fx;
    fx->config.playback.fade_duration_ms = 0;
    ended_playing(fx, "a.mp4");
    end_of_video_step(*fx);
    ASSERT_TRUE(is_playing(fx->state));
    end_of_video_step(*fx);
    EXPECT_TRUE(is_idle(fx->state));
    EXPECT_TRUE(fx->idle_screen.show_logo);
}

TEST(EndOfVideo, HoldLastFrameStaysPlaying) {
    AppFixture fx;
    fx->config.playback.end_behavior = EndBehavior::HoldLastFrame;
    ended_playing(fx, "a.mp4");
    const PlayingState before = std::get<PlayingState>(fx->state);
    for (int frame = 0; frame < 3; ++frame) {
        fx.advance(5s);
        end_of_video_step(*fx);
    }
    const auto& after = std::get<PlayingState>(fx->state);
    EXPECT_EQ(after.video_path, before.video_path);
    EXPECT_FALSE(after.fade);
}

TEST(EndOfVideo, PlayNextWalksTheFolderThenIdlesOrWraps) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        AppFixture fx;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) add_playable(fx, name);
        fx->config.playback.end_behavior = EndBehavior::PlayNextVideo;
        fx->config.playback.loop_playlist = loop;
        ended_playing(fx, "b.mp4");
        fx.advance(1s);

        end_of_video_step(*fx);
        const auto& next = std::get<PlayingState>(fx->state);
        EXPECT_EQ(next.video_path, video(fx, "c.mp4"));
        EXPECT_EQ(next.tag, "") << "play-next starts videos without a tag";
        EXPECT_EQ(next.started, fx.clock);
        ASSERT_NE(fx->player.view(), nullptr);

        fx->player.stop();  // c.mp4 ends
        end_of_video_step(*fx);
        if (loop) {
            EXPECT_EQ(std::get<PlayingState>(fx->state).video_path, video(fx, "a.mp4"));
        } else {
            EXPECT_TRUE(is_idle(fx->state));
            EXPECT_TRUE(fx->idle_screen.show_logo);
        }
    }
}

TEST(EndOfVideo, PlayNextFailuresReturnToIdle) {
    struct Case {
        const char* what;
        std::vector<std::string> order;  // video_order; empty: the folder listing
        const char* video_directory;     // nullptr: the fixture's folder
        std::string log;                 // "" : nothing logged after the end line
    };
    const Case cases[] = {
        {"next entry deleted, even when looping past it would find others", {"a.mp4", "gone.mp4", "c.mp4"}, nullptr,
         "warning Next video not found: "},
        {"next file is not a video", {"a.mp4", "empty.mp4"}, nullptr, "error Failed to play video: "},
        {"folder cannot be listed", {}, "/nonexistent/videos", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"empty.mp4"});
        add_playable(fx, "a.mp4");
        add_playable(fx, "c.mp4");
        fx->config.playback.end_behavior = EndBehavior::PlayNextVideo;
        fx->config.playback.loop_playlist = true;
        fx->config.playback.video_order = c.order;
        ended_playing(fx, "a.mp4");
        if (c.video_directory) fx->config.video_directory = c.video_directory;
        fx->idle_screen.show_logo = false;
        test::LogCapture log(&logs::core);

        end_of_video_step(*fx);

        EXPECT_TRUE(is_idle(fx->state));
        EXPECT_TRUE(fx->idle_screen.show_logo);
        EXPECT_EQ(fx->player.view(), nullptr);
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "info Video ended, playing next video\n");
        if (c.log.empty()) {
            EXPECT_EQ(lines.size(), 1u);
        } else {
            EXPECT_EQ(lines.back().rfind(c.log, 0), 0u) << lines.back();
        }
    }
}

TEST(EndOfVideo, ARealEndIsNoticedOnceAndStartsTheFade) {
    AppFixture fx;
    add_playable(fx, "a.mp4");
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    fx->config.playback.fade_duration_ms = 60'000;  // the fade outlasts the test
    apply_action(*fx, Action::TagScanned{"0000000001"});
    ASSERT_TRUE(is_playing(fx->state));
    test::LogCapture log(&logs::core);

    // Frames as the kiosk runs them: end-of-video step, newest frame, per-frame processing.
    const auto deadline = SteadyClock::now() + test::kGenerous;
    while (!std::get<PlayingState>(fx->state).fade && SteadyClock::now() < deadline) {
        end_of_video_step(*fx);
        if (PlayerView* view = fx->player.view()) {
            view->take_due_frame(SteadyClock::now());
            view->per_frame_processing();
        }
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(std::get<PlayingState>(fx->state).fade) << "the two-second clip never ended";
    for (int frame = 0; frame < 50; ++frame) {  // the view loops on during the fade
        end_of_video_step(*fx);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(log.count("info Video ended, fading to logo"), 1);
    EXPECT_TRUE(is_playing(fx->state));
}

}  // namespace
}  // namespace tessivo
