// The attract loop between visitors, its hand-overs to a tagged video and
// back, its failures, admin mode, and what a scan does while a video plays
// under each while_playing rule: the reducer over a fake player and clock.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/apply_action.h"
#include "app/attract_loop.h"
#include "app/frame_logic.h"
#include "app/metrics_text.h"
#include "app/play_events.h"
#include "app_fixture.h"
#include "support/log_capture.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;
using Calls = std::vector<std::string>;

using testing::video;

ExhibitSettings attract_of(std::vector<std::string> videos) {
    ExhibitSettings exhibit;
    exhibit.present = true;
    exhibit.attract.videos = std::move(videos);
    return exhibit;
}

std::optional<AttractPlay> attract_play(const AppFixture& fx) {
    const auto* idle = std::get_if<IdleState>(&fx.app->state);
    return idle ? idle->attract : std::nullopt;
}

// The loop's first video, opened and playing.
void attract_playing(AppFixture& fx) {
    end_of_video_step(*fx);
    end_of_video_step(*fx);
    ASSERT_TRUE(attract_play(fx) && !attract_play(fx)->opening);
    fx.effects.take_calls();
}

TEST(AttractLoop, HandsOverToATaggedVideoAndComesBackAfterItsFade) {
    AppFixture fx({"loop.mp4", "a.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    fx->exhibit = attract_of({"loop.mp4"});

    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0", "play loop.mp4"}));
    EXPECT_EQ(attract_play(fx), (AttractPlay{0, video(fx, "loop.mp4"), true, {}})) << "the logo until its picture";
    end_of_video_step(*fx);
    EXPECT_EQ(attract_play(fx), (AttractPlay{0, video(fx, "loop.mp4"), false, fx.clock}));

    fx.advance(5s);
    apply_action(*fx, Action::TagScanned{"0000000001", fx.clock - 20ms});
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0.5", "play a.mp4"}))
        << "the visitor's level, the attract stopped";
    const auto* opening = std::get_if<OpeningState>(&fx->state);
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->video_path, video(fx, "a.mp4"));
    EXPECT_TRUE(opening->hold_picture) << "the attract picture stays until the tagged one's first";

    end_of_video_step(*fx);
    ASSERT_TRUE(is_playing(fx->state));
    note_frame_shown(*fx, fx.clock + 10ms);
    fx.effects.ends = 1;
    end_of_video_step(*fx);
    fx.advance(3000ms);  // the fade to the logo
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"stop", "volume 0", "play loop.mp4"})) << "in the fade's last frame";
    EXPECT_EQ(attract_play(fx), (AttractPlay{0, video(fx, "loop.mp4"), true, {}}));

    // Only the visitor's play is logged and counted.
    ASSERT_EQ(fx.play_log->scans().size(), 1u);
    EXPECT_EQ(fx.play_log->scans()[0].outcome, ScanOutcome::Played);
    EXPECT_EQ(fx.play_log->scans()[0].latency, std::optional<Millis>(30ms));
    ASSERT_EQ(fx.play_log->ends().size(), 1u);
    EXPECT_EQ(fx.play_log->ends()[0].video, "a.mp4");
    EXPECT_EQ(fx->metrics->snapshot(fx.clock).plays, (std::map<std::string, uint64_t>{{"a.mp4", 1}}));
}

// What the screen holds while the loop's first video opens again.
TEST(AttractLoop, ComingBackHoldsAPictureNoFadeTookAway) {
    struct Case {
        const char* what;
        EndBehavior end;
        uint64_t fade_ms;
        bool held;
    };
    const Case cases[] = {
        {"an instant fade to the logo", EndBehavior::FadeToLogo, 0, true},
        {"a fade to the logo: it ends on the logo", EndBehavior::FadeToLogo, 1000, false},
        {"the end of play-next's list", EndBehavior::PlayNextVideo, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"loop.mp4", "a.mp4"});
        ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
        fx->exhibit = attract_of({"loop.mp4"});
        fx->config.playback.end_behavior = c.end;
        fx->config.playback.fade_duration_ms = c.fade_ms;
        fx->config.playback.video_order = {"loop.mp4", "a.mp4"};  // a.mp4 is the last
        attract_playing(fx);
        apply_action(*fx, Action::TagScanned{"0000000001"});
        end_of_video_step(*fx);
        fx.effects.ends = 1;
        fx.effects.open_result.reset();  // the loop's open runs on
        end_of_video_step(*fx);
        fx.advance(std::chrono::milliseconds(c.fade_ms));
        end_of_video_step(*fx);
        ASSERT_TRUE(attract_play(fx) && attract_play(fx)->opening);
        EXPECT_EQ(std::get<IdleState>(fx->state).hold_picture, c.held);

        // A tag now holds what is on screen as well.
        const AppState returning = fx->state;
        apply_action(*fx, Action::TagScanned{"0000000001"});
        EXPECT_EQ(std::get<OpeningState>(fx->state).hold_picture, c.held);
        fx->state = returning;  // as had no tag come
        fx.effects.open_result = Status{};
        end_of_video_step(*fx);
        EXPECT_EQ(std::get<IdleState>(fx->state), (IdleState{AttractPlay{0, video(fx, "loop.mp4"), false, fx.clock}}))
            << "its first picture replaces the held one";
    }
}

TEST(AttractLoop, PlaysItsVideosInOrderAndCountsEachEnd) {
    AppFixture fx({"one.mp4", "two.mp4"});
    fx->exhibit = attract_of({"one.mp4", "two.mp4"});
    attract_playing(fx);
    for (const char* next : {"two.mp4", "one.mp4"}) {
        fx.effects.ends = 1;
        end_of_video_step(*fx);
        EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0", std::string("play ") + next}));
        end_of_video_step(*fx);
    }
    EXPECT_EQ(fx->metrics->snapshot(fx.clock).attract_loops, 2u);

    AppFixture single({"loop.mp4"});
    single->exhibit = attract_of({"loop.mp4"});
    attract_playing(single);
    single.effects.ends = 1;
    end_of_video_step(*single);
    end_of_video_step(*single);
    EXPECT_EQ(single.effects.calls, Calls{}) << "a single video loops in its own view";
    const std::string text = metrics_text(single->metrics->snapshot(single.clock), "1.0");
    EXPECT_NE(text.find("\ntessivo_attract_loops_total 1\n"), std::string::npos) << text;
    EXPECT_TRUE(single.play_log->records.empty());
}

TEST(AttractLoop, AVideoThatWillNotPlayLeavesTheLogoAndIsTriedAgain) {
    AppFixture fx({"a.mp4"});
    fx->exhibit = attract_of({"loop.mp4"});
    test::LogCapture log(&logs::core);

    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), Calls{});
    EXPECT_EQ(attract_play(fx), std::nullopt);
    const std::string missing =
        "error Attract video not found: " + video(fx, "loop.mp4") + "; showing the logo, trying again in 5 minutes";
    EXPECT_EQ(log.count(missing), 1);

    // A tagged video's last picture, kept by a 0 ms fade, is not held for an
    // attract that will not come until its retry.
    fx->state = IdleState{.attract = std::nullopt, .hold_picture = true};
    end_of_video_step(*fx);
    EXPECT_FALSE(std::get<IdleState>(fx->state).hold_picture);

    fx.advance(kAttractRetry - 1s);
    end_of_video_step(*fx);
    fx.advance(1s);
    end_of_video_step(*fx);  // tried again, still missing
    EXPECT_EQ(log.count(missing), 1) << "logged once";
    EXPECT_EQ(fx.effects.take_calls(), Calls{});

    // A file that is there but does not open: the logo again, then a retry that works.
    testing::write_file(video(fx, "loop.mp4"), "");
    fx.effects.open_result = Error::make("Failed to create video player for: loop.mp4", "Invalid data");
    apply_action(*fx, Action::VideoFolderChanged{fx->config.video_directory, std::vector<std::string>{"loop.mp4"}});
    end_of_video_step(*fx);
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0", "play loop.mp4", "stop"}));
    EXPECT_EQ(attract_play(fx), std::nullopt);
    EXPECT_FALSE(log.contains("Failed to play attract video")) << "the failure is logged already";

    fx.effects.open_result = Status{};
    fx.advance(kAttractRetry);
    end_of_video_step(*fx);
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0", "play loop.mp4"}));
    EXPECT_TRUE(attract_play(fx) && !attract_play(fx)->opening);
    EXPECT_EQ(log.count("info Attract video playing again: loop.mp4"), 1);
    EXPECT_EQ(fx->metrics->snapshot(fx.clock).play_errors, 0u) << "no visitor's play failed";
}

TEST(AttractLoop, StopsInAdminModeAndAfterAFadeToBlackUntilTheLogoReturns) {
    AppFixture fx({"loop.mp4", "a.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    fx->exhibit = attract_of({"loop.mp4"});
    attract_playing(fx);

    apply_action(*fx, Action::AdminTrigger{});
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), Calls{"stop"});
    apply_action(*fx, Action::ExitAdmin{});
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0", "play loop.mp4"}));
    EXPECT_TRUE(fx.play_log->records.empty()) << "the attract's stop is no visitor's end";

    end_of_video_step(*fx);
    fx->config.playback.end_behavior = EndBehavior::FadeToBlack;
    apply_action(*fx, Action::TagScanned{"0000000001"});
    end_of_video_step(*fx);
    fx.effects.ends = 1;
    end_of_video_step(*fx);
    fx.advance(3000ms);
    end_of_video_step(*fx);
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0.5", "play a.mp4", "stop"})) << "black, as without the loop";
    EXPECT_EQ(fx->state, AppState(IdleState{}));

    fx->config.playback.end_behavior = EndBehavior::FadeToLogo;
    apply_action(*fx, Action::TagScanned{"0000000001"});
    EXPECT_FALSE(std::get<OpeningState>(fx->state).hold_picture) << "black is on screen, no picture to hold";
    end_of_video_step(*fx);
    fx.effects.ends = 1;
    end_of_video_step(*fx);
    fx.advance(3000ms);
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0.5", "play a.mp4", "stop", "volume 0", "play loop.mp4"}));
}

TEST(AttractLoop, StopsWhileTheStatusScreenIsOpenAndStartsAgainAfter) {
    AppFixture fx({"loop.mp4"});
    fx->exhibit = attract_of({"loop.mp4"});
    fx->config.admin_code_enabled = true;
    attract_playing(fx);

    apply_action(*fx, Action::OpenStatus{});
    ASSERT_TRUE(is_status(fx->state));
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), Calls{"stop"});
    apply_action(*fx, Action::CloseStatus{});
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.take_calls(), (Calls{"volume 0", "play loop.mp4"}));
}

TEST(AttractLoop, AnExhibitFileWithoutItChangesNothing) {
    AppFixture fx({"a.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    fx->exhibit.present = true;  // a sound section only
    end_of_video_step(*fx);
    apply_action(*fx, Action::TagScanned{"0000000001"});
    EXPECT_FALSE(std::get<OpeningState>(fx->state).hold_picture);
    end_of_video_step(*fx);
    fx.effects.ends = 1;
    end_of_video_step(*fx);
    fx.advance(3000ms);
    end_of_video_step(*fx);
    end_of_video_step(*fx);
    EXPECT_EQ(fx.effects.calls, (Calls{"play a.mp4", "stop"}));
    const std::string text = metrics_text(fx->metrics->snapshot(fx.clock), "1.0");
    EXPECT_EQ(text.find("attract"), std::string::npos);
    EXPECT_EQ(text.find("switched"), std::string::npos);
}

// a.mp4 plays under tag 0000000001 (b.mp4 is 0000000002's); a second scan
// comes `after` its first picture.
TEST(WhilePlaying, EachRuleDecidesWhatAScanDoes) {
    struct Case {
        const char* what;
        WhilePlaying rule;
        const char* tag;
        std::chrono::milliseconds after;
        Calls calls;
        ScanOutcome outcome;                 // of the second scan
        std::optional<EndReason> first_end;  // of a.mp4, if it ended
    };
    const Case cases[] = {
        {"ignore: another tag", WhilePlaying::Ignore, "0000000002", 3s, {}, ScanOutcome::IgnoredPlaying, {}},
        {"ignore: the same tag", WhilePlaying::Ignore, "0000000001", 3s, {}, ScanOutcome::IgnoredPlaying, {}},
        {"switch: another tag",
         WhilePlaying::Switch,
         "0000000002",
         300ms,
         {"play b.mp4"},
         ScanOutcome::Switched,
         EndReason::Switched},
        {"switch: the same tag", WhilePlaying::Switch, "0000000001", 3s, {}, ScanOutcome::IgnoredPlaying, {}},
        {"switch: an unknown tag", WhilePlaying::Switch, "0000000099", 3s, {}, ScanOutcome::IgnoredPlaying, {}},
        {"switch: a missing file", WhilePlaying::Switch, "0000000003", 3s, {}, ScanOutcome::FileNotFound, {}},
        {"restart: the same tag",
         WhilePlaying::Restart,
         "0000000001",
         2s,
         {"play a.mp4"},
         ScanOutcome::Restarted,
         EndReason::Restarted},
        {"restart: within the cooldown",
         WhilePlaying::Restart,
         "0000000001",
         1999ms,
         {},
         ScanOutcome::IgnoredPlaying,
         {}},
        {"restart: another tag", WhilePlaying::Restart, "0000000002", 3s, {}, ScanOutcome::IgnoredPlaying, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"a.mp4", "b.mp4"});
        ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
        ASSERT_TRUE(fx->mapping_store->assign("0000000002", "b.mp4").ok());
        ASSERT_TRUE(fx->mapping_store->assign("0000000003", "gone.mp4").ok());
        fx->exhibit.present = true;
        fx->exhibit.while_playing = c.rule;
        apply_action(*fx, Action::TagScanned{"0000000001"});
        end_of_video_step(*fx);
        note_frame_shown(*fx, fx.clock);
        fx.effects.take_calls();
        const AppState before = fx->state;

        fx.advance(c.after);
        apply_action(*fx, Action::TagScanned{c.tag, fx.clock - 20ms});
        EXPECT_EQ(fx.effects.calls, c.calls);
        if (c.first_end) {
            EXPECT_TRUE(std::get<OpeningState>(fx->state).hold_picture) << "a.mp4's picture stays up";
            end_of_video_step(*fx);
            note_frame_shown(*fx, fx.clock + 5ms);
            ASSERT_TRUE(is_playing(fx->state));
            EXPECT_EQ(std::get<PlayingState>(fx->state).tag, c.tag);
        } else {
            end_of_video_step(*fx);
            EXPECT_EQ(fx->state, before) << "a.mp4 plays on";
        }
        const auto scans = fx.play_log->scans();
        ASSERT_EQ(scans.size(), 2u);
        EXPECT_EQ(scans[1].tag, c.tag);
        EXPECT_EQ(scans[1].outcome, c.outcome);
        EXPECT_EQ(scans[1].latency.has_value(), c.first_end.has_value());
        const auto ends = fx.play_log->ends();
        ASSERT_EQ(ends.size(), c.first_end ? 1u : 0u);
        if (c.first_end) {
            EXPECT_EQ(ends[0].video, "a.mp4");
            EXPECT_EQ(ends[0].reason, *c.first_end);
            EXPECT_EQ(fx.scans_counted(c.outcome), 1u);
        }
    }
}

TEST(WhilePlaying, AScanWhileOpeningOrUnderAFade) {
    AppFixture fx({"a.mp4", "b.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    ASSERT_TRUE(fx->mapping_store->assign("0000000002", "b.mp4").ok());
    fx->exhibit.present = true;
    fx->exhibit.while_playing = WhilePlaying::Restart;
    fx.effects.open_result.reset();  // the open runs on
    apply_action(*fx, Action::TagScanned{"0000000001"});
    fx.advance(500ms);
    apply_action(*fx, Action::TagScanned{"0000000001"});
    EXPECT_EQ(fx.effects.take_calls(), Calls{"play a.mp4"}) << "within the cooldown of a video not yet started";
    ASSERT_EQ(fx.play_log->scans().size(), 1u);
    EXPECT_EQ(fx.play_log->scans()[0].outcome, ScanOutcome::IgnoredPlaying);

    fx->exhibit.while_playing = WhilePlaying::Switch;
    fx.effects.open_result = Status{};
    end_of_video_step(*fx);
    fx.effects.ends = 1;
    end_of_video_step(*fx);
    ASSERT_TRUE(std::get<PlayingState>(fx->state).fade);
    apply_action(*fx, Action::TagScanned{"0000000002"});
    EXPECT_EQ(fx.effects.take_calls(), Calls{"play b.mp4"});
    EXPECT_FALSE(std::get<OpeningState>(fx->state).hold_picture) << "a fading picture is not held as it was";
    EXPECT_EQ(fx.play_log->ends().size(), 1u) << "a.mp4's end is logged once";
}

}  // namespace
}  // namespace tessivo
