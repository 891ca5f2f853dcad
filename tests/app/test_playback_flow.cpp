// A tag starting its video, tags during playback, and what happens when a
// video ends: fades, play-next and hold-last-frame, driven through the action
// handler and the end-of-video step with a controlled clock and a fake player
// whose opens and ends each test decides.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/apply_action.h"
#include "app/frame_logic.h"
#include "app/play_events.h"
#include "app_fixture.h"
#include "support/log_capture.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;
using Calls = std::vector<std::string>;

using testing::video;

// `name`, started by tag 0000000001, playing as the end-of-video step sees it
// in the frame its end is reached.
void ended_playing(AppFixture& fx, const std::string& name) {
    fx->state = PlayingState{video(fx, name), "0000000001", fx.clock, std::nullopt};
    fx.effects.loaded = true;
    fx.effects.ends = 1;
}

const Error kNotAVideo =
    Error::make("Failed to create video player for: x.mp4", "Invalid data found when processing input");

// Each outcome also reaches the play log and the metrics, once: a played
// one when its first picture is on screen, with the time since the tag's Enter.
TEST(TagInIdle, EachOutcomeLogsAndOnlyAnExistingMappedFileThatOpensPlays) {
    struct Case {
        const char* what;
        const char* mapped_to;  // nullptr: the tag is unknown
        Status play_result;
        Status open_result;
        Calls calls;
        std::vector<std::string> log;  // the last lines
        ScanOutcome outcome;
    };
    const Case cases[] = {
        {"unknown tag", nullptr, {}, {}, {}, {"warning Unknown tag: 0000000042"}, ScanOutcome::UnknownTag},
        {"file missing", "gone.mp4", {}, {}, {}, {"warning Video file not found: "}, ScanOutcome::FileNotFound},
        {"refused at once",
         "a.mp4",
         Error::make("Video file not found: a.mp4"),
         {},
         {"play a.mp4"},
         {"error Failed to play video: Video file not found: a.mp4"},
         ScanOutcome::Failed},
        {"the open fails",
         "a.mp4",
         {},
         kNotAVideo,
         {"play a.mp4", "stop"},
         {"error Failed to play video: Failed to create video player for: x.mp4",
          "error   caused by: Invalid data found when processing input"},
         ScanOutcome::Failed},
        {"plays", "a.mp4", {}, {}, {"play a.mp4"}, {"info Tag 0000000042 -> playing a.mp4"}, ScanOutcome::Played},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"a.mp4"});
        if (c.mapped_to) { ASSERT_TRUE(fx->mapping_store->assign("0000000042", c.mapped_to).ok()); }
        fx.effects.play_result = c.play_result;
        fx.effects.open_result = c.open_result;
        test::LogCapture log(&logs::core);

        const WallTime scanned_at = fx->wall_now();
        apply_action(*fx, Action::TagScanned{"0000000042", fx.clock - 30ms});
        end_of_video_step(*fx);
        note_frame_shown(*fx, fx.clock + 10ms);
        note_frame_shown(*fx, fx.clock + 50ms);  // later frames of the video change nothing

        const bool plays = c.outcome == ScanOutcome::Played;
        EXPECT_EQ(fx.effects.calls, c.calls);
        const auto scans = fx.play_log->scans();
        ASSERT_EQ(scans.size(), 1u);
        EXPECT_EQ(scans[0].tag, "0000000042");
        EXPECT_EQ(scans[0].video, c.mapped_to ? std::optional<std::string>(c.mapped_to) : std::nullopt);
        EXPECT_EQ(scans[0].outcome, c.outcome);
        EXPECT_GE(scans[0].at, scanned_at);
        EXPECT_EQ(scans[0].latency, plays ? std::optional<Millis>(40ms) : std::nullopt);
        EXPECT_EQ(fx.scans_counted(c.outcome), 1u);
        const MetricsSnapshot counted = fx->metrics->snapshot(fx.clock);
        EXPECT_EQ(counted.play_errors, c.mapped_to && !plays ? 1u : 0u);
        EXPECT_EQ(counted.plays.size(), plays ? 1u : 0u);

        const auto lines = log.messages();
        ASSERT_GE(lines.size(), c.log.size());
        for (size_t i = 0; i < c.log.size(); ++i) {
            const std::string& line = lines[lines.size() - c.log.size() + i];
            EXPECT_EQ(line.rfind(c.log[i], 0), 0u) << line;
        }
        if (!plays) {
            EXPECT_TRUE(is_idle(fx->state));
            continue;
        }
        EXPECT_EQ(fx->state, AppState(PlayingState{video(fx, "a.mp4"), "0000000042", fx.clock, std::nullopt}));
    }
}

TEST(KeyLogging, NamesOnlyKeysWithALogicalName) {
    AppFixture fx;
    fx->key_logging = true;
    KeyPresses presses;
    for (const char* name : {"", "Num7", "", "Comma", "Enter"}) {  // "": Ctrl, Shift and the like
        KeyPress p;
        p.name = name;
        p.at = fx.clock;
        presses.push_back(p);
    }
    test::LogCapture log(&logs::core);
    run_frame_logic(*fx, presses);
    // Other lines may be logged in the same frame, so just the key lines are compared, each cut at
    // its first newline.
    std::vector<std::string> logged;
    for (const auto& line : log.lines())
        if (line.find("Key pressed:") != std::string::npos) logged.push_back(line.substr(0, line.find('\n')));
    EXPECT_EQ(logged, (std::vector<std::string>{"info Key pressed: Num7", "info Key pressed: Comma",
                                                "info Key pressed: Enter"}));
}

// a.mp4 under tag 0000000001 and b.mp4 under 0000000002.
void map_two_videos(AppFixture& fx) {
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    ASSERT_TRUE(fx->mapping_store->assign("0000000002", "b.mp4").ok());
}

TEST(TagWhilePlaying, IsOnlyLoggedAndTheVideoGoesOn) {
    AppFixture fx({"a.mp4", "b.mp4"});
    map_two_videos(fx);
    apply_action(*fx, Action::TagScanned{"0000000001"});
    end_of_video_step(*fx);
    ASSERT_TRUE(is_playing(fx->state));
    const AppState before = fx->state;
    fx.effects.take_calls();

    test::LogCapture log(&logs::core);
    fx.advance(300ms);
    apply_action(*fx, Action::TagScanned{"0000000002"});
    end_of_video_step(*fx);

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"info Tag scan ignored (video playing)\n"}));
    EXPECT_EQ(fx->state, before);
    EXPECT_EQ(fx.effects.calls, Calls{}) << "the playing video is neither replaced nor restarted";

    // Admin mode ends the video; its scan had no picture on screen to time.
    fx.advance(2200ms);
    apply_action(*fx, Action::AdminTrigger{});
    EXPECT_EQ(fx.effects.calls, Calls{"stop"});
    const auto ends = fx.play_log->ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].reason, EndReason::Admin);
    EXPECT_EQ(ends[0].video, "a.mp4");
    EXPECT_DOUBLE_EQ(ends[0].seconds_played, 2.5);
    const auto scans = fx.play_log->scans();
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].outcome, ScanOutcome::IgnoredPlaying);
    EXPECT_EQ(scans[1].outcome, ScanOutcome::Played);
    EXPECT_EQ(scans[1].latency, std::nullopt);
}

TEST(TagWhileOpening, IsIgnoredAsWhilePlayingAndTheFirstVideoComes) {
    AppFixture fx({"a.mp4", "b.mp4"});
    map_two_videos(fx);
    fx.effects.open_result.reset();  // the open runs on
    apply_action(*fx, Action::TagScanned{"0000000001"});
    end_of_video_step(*fx);
    ASSERT_TRUE(is_opening(fx->state));

    test::LogCapture log(&logs::core);
    apply_action(*fx, Action::TagScanned{"0000000002"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"info Tag scan ignored (video playing)\n"}));
    ASSERT_EQ(fx.play_log->scans().size(), 1u) << "the first tag's line waits for its picture";
    EXPECT_EQ(fx.play_log->scans()[0].outcome, ScanOutcome::IgnoredPlaying);
    EXPECT_EQ(fx.play_log->scans()[0].video, "b.mp4");

    fx.advance(100ms);
    fx.effects.open_result = Status{};
    end_of_video_step(*fx);
    const auto& playing = std::get<PlayingState>(fx->state);
    EXPECT_EQ(playing.video_path, video(fx, "a.mp4"));
    EXPECT_EQ(playing.started, fx.clock) << "playing from its first picture";
    EXPECT_EQ(fx.effects.calls, Calls{"play a.mp4"});
}

TEST(TagWhileOpening, AdminModeGivesTheOpenUp) {
    AppFixture fx({"a.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    fx.effects.open_result.reset();
    apply_action(*fx, Action::TagScanned{"0000000001"});
    apply_action(*fx, Action::AdminTrigger{});
    ASSERT_TRUE(is_admin(fx->state));
    EXPECT_EQ(fx.effects.calls, (Calls{"play a.mp4", "stop"}));
    EXPECT_FALSE(fx.effects.opening);
    // Its scan is logged as played, with no first picture and so no latency, and its end right after.
    ASSERT_EQ(fx.play_log->records.size(), 2u);
    EXPECT_EQ(fx.play_log->scans().at(0).outcome, ScanOutcome::Played);
    EXPECT_EQ(fx.play_log->scans().at(0).latency, std::nullopt);
    EXPECT_EQ(fx.play_log->ends().at(0).reason, EndReason::Admin);
    EXPECT_EQ(fx.play_log->ends().at(0).seconds_played, 0.0);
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
        EXPECT_EQ(fx.effects.calls, Calls{}) << "the video plays on under the fade";

        fx.advance(1ms);
        end_of_video_step(*fx);
        EXPECT_TRUE(is_idle(fx->state));
        EXPECT_EQ(fx->idle_screen.show_logo, !to_black);
        EXPECT_EQ(fx.effects.calls, Calls{"stop"});
        EXPECT_EQ(log.lines(), (std::vector<std::string>{to_black ? "info Video ended, fading to black\n"
                                                                  : "info Video ended, fading to logo\n"}));
    }
}

TEST(EndOfVideo, ZeroFadeDurationEndsInTheNextFrame) {
    AppFixture fx;
    fx->config.playback.fade_duration_ms = 0;
    ended_playing(fx, "a.mp4");
    end_of_video_step(*fx);
    // Even a fade of no length takes one step to start and another to finish. The clock is not
    // moved between them, so an elapsed time of 0 has to satisfy a duration of 0.
    ASSERT_TRUE(is_playing(fx->state));
    end_of_video_step(*fx);
    EXPECT_TRUE(is_idle(fx->state));
    EXPECT_TRUE(fx->idle_screen.show_logo);
}

// Each end of a looping video is taken, so later passes under a fade, or a
// held video's passes, start nothing again and end no second time.
TEST(EndOfVideo, LaterEndsOfALoopingVideoAreTakenAndChangeNothing) {
    for (const EndBehavior behavior : {EndBehavior::FadeToLogo, EndBehavior::HoldLastFrame}) {
        SCOPED_TRACE(label(behavior));
        AppFixture fx;
        fx->config.playback.end_behavior = behavior;
        fx->config.playback.fade_duration_ms = 60'000;  // the fade outlasts the test
        ended_playing(fx, "a.mp4");
        test::LogCapture log(&logs::core);
        end_of_video_step(*fx);
        const PlayingState after_end = std::get<PlayingState>(fx->state);

        for (int pass = 0; pass < 3; ++pass) {
            fx.advance(5s);
            fx.effects.ends = 1;
            end_of_video_step(*fx);
            EXPECT_EQ(fx.effects.ends, 0) << "the end was taken";
        }
        EXPECT_EQ(fx->state, AppState(after_end));
        EXPECT_EQ(fx.effects.calls, Calls{});
        EXPECT_EQ(log.messages(), behavior == EndBehavior::FadeToLogo
                                      ? std::vector<std::string>{"info Video ended, fading to logo"}
                                      : std::vector<std::string>{});
        const auto ends = fx.play_log->ends();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].reason, EndReason::Ended);
        EXPECT_EQ(ends[0].tag, "0000000001");
        EXPECT_EQ(ends[0].video, "a.mp4");
    }
}

TEST(EndOfVideo, PlayNextWalksTheFolderThenIdlesOrWraps) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        AppFixture fx({"a.mp4", "b.mp4", "c.mp4"});
        fx->config.playback.end_behavior = EndBehavior::PlayNextVideo;
        fx->config.playback.loop_playlist = loop;
        ended_playing(fx, "b.mp4");
        fx.advance(1s);

        end_of_video_step(*fx);
        EXPECT_EQ(fx->state, AppState(OpeningState{video(fx, "c.mp4"), "", std::nullopt, true}))
            << "play-next starts videos without a tag, holding b.mp4's last picture";
        end_of_video_step(*fx);
        EXPECT_EQ(fx->state, AppState(PlayingState{video(fx, "c.mp4"), "", fx.clock, std::nullopt}));
        EXPECT_EQ(fx.effects.take_calls(), Calls{"play c.mp4"});

        fx.effects.ends = 1;  // c.mp4 ends
        end_of_video_step(*fx);
        if (loop) {
            EXPECT_EQ(fx.effects.calls, Calls{"play a.mp4"});
            EXPECT_EQ(std::get<OpeningState>(fx->state).video_path, video(fx, "a.mp4"));
        } else {
            EXPECT_EQ(fx.effects.calls, Calls{"stop"});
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
        Status play_result;
        Status open_result;
        Calls calls;
        std::vector<std::string> log;  // after the end line
    };
    const Case cases[] = {
        {"next entry deleted, even when looping past it would find others",
         {"a.mp4", "gone.mp4", "c.mp4"},
         nullptr,
         {},
         {},
         {"stop"},
         {"warning Next video not found: "}},
        {"next file is not a video",
         {"a.mp4", "c.mp4"},
         nullptr,
         {},
         kNotAVideo,
         {"play c.mp4", "stop"},
         {"info Playing next video: c.mp4", "error Failed to play video: ", "error   caused by: "}},
        {"next file refused at once",
         {"a.mp4", "c.mp4"},
         nullptr,
         Error::make("Video file not found: c.mp4"),
         {},
         {"play c.mp4", "stop"},
         {"info Playing next video: c.mp4", "error Failed to play video: Video file not found: c.mp4"}},
        {"folder cannot be listed", {}, "/nonexistent/videos", {}, {}, {"stop"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"a.mp4", "c.mp4"});
        fx->config.playback.end_behavior = EndBehavior::PlayNextVideo;
        fx->config.playback.loop_playlist = true;
        fx->config.playback.video_order = c.order;
        ended_playing(fx, "a.mp4");
        if (c.video_directory) fx->config.video_directory = c.video_directory;
        fx->idle_screen.show_logo = false;
        fx.effects.play_result = c.play_result;
        fx.effects.open_result = c.open_result;
        test::LogCapture log(&logs::core);

        end_of_video_step(*fx);
        end_of_video_step(*fx);

        EXPECT_TRUE(is_idle(fx->state));
        EXPECT_TRUE(fx->idle_screen.show_logo);
        EXPECT_EQ(fx.effects.calls, c.calls);
        const auto lines = log.messages();
        ASSERT_EQ(lines.size(), 1 + c.log.size());
        EXPECT_EQ(lines[0], "info Video ended, playing next video");
        for (size_t i = 0; i < c.log.size(); ++i) EXPECT_EQ(lines[1 + i].rfind(c.log[i], 0), 0u) << lines[1 + i];
    }
}

// While normalizing, a tag's played line and its log line carry the gain
// its video was started at, looked up when it starts; otherwise neither does.
TEST(TagInIdle, ThePlayedLineCarriesTheLoudnessGainOnlyWhileNormalizing) {
    struct Case {
        const char* what;
        std::optional<double> gain_db;
        std::string log_line;
    };
    const Case cases[] = {
        {"not normalizing", std::nullopt, "info Tag 0000000001 -> playing a.mp4\n"},
        {"boosted", 3.24, "info Tag 0000000001 -> playing a.mp4 gain=+3.2dB\n"},
        {"not yet measured", 0.0, "info Tag 0000000001 -> playing a.mp4 gain=+0.0dB\n"},
        {"cut", -7.5, "info Tag 0000000001 -> playing a.mp4 gain=-7.5dB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"a.mp4", "b.mp4"});
        map_two_videos(fx);
        std::vector<std::string> asked;
        std::optional<double> gain = c.gain_db;
        fx->effects.loudness_gain_db = [&](const std::string& path) {
            asked.push_back(std::filesystem::path(path).filename().string());
            return gain;
        };
        test::LogCapture log(&logs::core);
        apply_action(*fx, Action::TagScanned{"0000000001", fx.clock});
        EXPECT_EQ(asked, std::vector<std::string>{"a.mp4"});
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.log_line});
        gain = 99.0;  // measured meanwhile: the line keeps what was applied
        end_of_video_step(*fx);
        note_frame_shown(*fx, fx.clock + 40ms);
        const auto scans = fx.play_log->scans();
        ASSERT_EQ(scans.size(), 1u);
        EXPECT_EQ(scans[0].outcome, ScanOutcome::Played);
        EXPECT_EQ(scans[0].gain_db, c.gain_db);
    }
}

}  // namespace
}  // namespace tessivo
