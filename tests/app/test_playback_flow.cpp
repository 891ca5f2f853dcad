// A tag starting its video, tags during playback, and what happens when a
// video ends: fades, play-next and hold-last-frame, driven through the action
// handler and the end-of-video step with a controlled clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "app/apply_action.h"
#include "app/frame_logic.h"
#include "app/play_events.h"
#include "app_fixture.h"
#include "player/player_test_support.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;

// A playable two-second clip under the given name in the fixture's video folder.
void add_playable(AppFixture& fx, const std::string& name) {
    // Overwriting lets a test replace an empty file that the fixture has already put under this
    // name.
    std::filesystem::copy_file(test::media("h264_aac.mp4"), fx.dir.root() / "videos" / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// The playing and opening states hold this full path, while the mapping, the play log and the
// metrics use the bare name.
std::string video(const AppFixture& fx, const std::string& name) { return fx.dir.path("videos/" + name); }

// Runs frames until the open a tag or play-next started has its outcome.
void until_opened(AppFixture& fx) {
    // The deadline runs on the real clock because the open does its work in real time. The
    // fixture's clock stands still unless a test advances it.
    const auto deadline = SteadyClock::now() + test::kGenerous;
    while (is_opening(fx->state) && SteadyClock::now() < deadline) {
        end_of_video_step(*fx);
        std::this_thread::sleep_for(2ms);
    }
    // A fatal assertion in a helper leaves only the helper, so the test that called it still runs
    // on after a timeout.
    ASSERT_FALSE(is_opening(fx->state)) << "the open never finished";
}

// Frames as the kiosk runs them (end-of-video step, then the newest picture)
// until `done`; returns the generations of the pictures taken.
std::vector<uint64_t> run_frames(AppFixture& fx, const std::function<bool()>& done) {
    // Running out of time is not reported here: the pictures taken so far are returned, so a
    // caller that needs its condition has to check it afterwards.
    std::vector<uint64_t> generations;
    const auto deadline = SteadyClock::now() + test::kGenerous;
    while (!done() && SteadyClock::now() < deadline) {
        end_of_video_step(*fx);
        // There is no view while nothing is loaded or an open is still running, and a view has no
        // picture to give between two due times.
        if (PlayerView* view = fx->player.view()) {
            if (auto frame = view->take_due_frame(SteadyClock::now())) generations.push_back(frame->generation);
        }
        std::this_thread::sleep_for(5ms);
    }
    return generations;
}

// Playing `name` as the end-of-video step sees it once the view has ended:
// nothing is loaded in the player.
void ended_playing(AppFixture& fx, const std::string& name) {
    // With no view in the player, the next end_of_video_step takes the video as ended, so the end
    // behaviours can be tested without waiting for a clip to run out. The start is the fixture's
    // current time and no fade is set.
    fx->state = PlayingState{video(fx, name), "0000000001", fx.clock, std::nullopt};
}

// Each outcome also reaches the play log and the metrics, once: a played
// one when its first picture is on screen, with the time since the tag's Enter.
TEST(TagInIdle, EachOutcomeLogsAndOnlyAPlayableMappedFilePlays) {
    struct Case {
        const char* what;
        const char* mapped_to;  // nullptr: the tag is unknown
        bool playable;
        std::string log;
        bool plays;
        ScanOutcome outcome;
    };
    // The cases go one step further each: no mapping, a mapping without a file, a file that does
    // not decode, and a playable file. The second needs assign to accept a name that has no file.
    const Case cases[] = {
        {"unknown tag", nullptr, false, "warning Unknown tag: 0000000042", false, ScanOutcome::UnknownTag},
        {"file missing", "gone.mp4", false, "warning Video file not found: ", false, ScanOutcome::FileNotFound},
        {"not a video", "a.mp4", false, "error Failed to play video: ", false, ScanOutcome::Failed},
        {"plays", "b.mp4", true, "info Tag 0000000042 -> playing b.mp4", true, ScanOutcome::Played},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"a.mp4"});  // an empty file: exists, but holds no video
        add_playable(fx, "b.mp4");
        if (c.mapped_to) { ASSERT_TRUE(fx->mapping_store->assign("0000000042", c.mapped_to).ok()); }
        test::LogCapture log(&logs::core);

        const WallTime scanned_at = fx->wall_now();
        // The Enter is stamped 30 ms before the fixture's present time. With the first picture
        // shown 10 ms after it, the latency is 40 ms.
        apply_action(*fx, Action::TagScanned{"0000000042", fx.clock - 30ms});
        until_opened(fx);
        // Called for the failed cases too, where it must not add a second scan record.
        note_frame_shown(*fx, fx.clock + 10ms);
        // If this later frame counted, the latency would be 80 ms or a second record would appear.
        note_frame_shown(*fx, fx.clock + 50ms);  // later frames of the video change nothing

        const auto scans = fx.play_log->scans();
        ASSERT_EQ(scans.size(), 1u);
        EXPECT_EQ(scans[0].tag, "0000000042");
        EXPECT_EQ(scans[0].video, c.mapped_to ? std::optional<std::string>(c.mapped_to) : std::nullopt);
        EXPECT_EQ(scans[0].outcome, c.outcome);
        EXPECT_GE(scans[0].at, scanned_at);
        EXPECT_EQ(scans[0].latency, c.plays ? std::optional<Millis>(40ms) : std::nullopt);
        EXPECT_EQ(fx.scans_counted(c.outcome), 1u);
        const MetricsSnapshot counted = fx->metrics->snapshot(fx.clock);
        // A missing file and an undecodable one both count as play errors. An unknown tag does
        // not, since no video was asked for.
        EXPECT_EQ(counted.play_errors, c.mapped_to && !c.plays ? 1u : 0u);
        EXPECT_EQ(counted.plays.size(), c.plays ? 1u : 0u);

        auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        if (c.log.starts_with("error ")) {
            // The decoder's own reason follows on the next line.
            EXPECT_NE(lines.back().find("error   caused by: "), std::string::npos) << lines.back();
            EXPECT_NE(lines.back().find("Invalid data found"), std::string::npos) << lines.back();
            lines.pop_back();
            ASSERT_FALSE(lines.empty());
        }
        // rfind from position 0 is a test for a prefix. What follows it, such as the path, is left
        // unchecked.
        EXPECT_EQ(lines.back().rfind(c.log, 0), 0u) << lines.back();
        if (!c.plays) {
            EXPECT_TRUE(is_idle(fx->state));
            EXPECT_EQ(fx->player.view(), nullptr);
            continue;
        }
        const auto& playing = std::get<PlayingState>(fx->state);
        EXPECT_EQ(playing.video_path, video(fx, "b.mp4"));
        EXPECT_EQ(playing.tag, "0000000042");
        // The clock was not advanced during the open, so the start is the same instant.
        // TagWhileOpening tests the case where the two differ.
        EXPECT_EQ(playing.started, fx.clock);
        EXPECT_FALSE(playing.fade);
        ASSERT_NE(fx->player.view(), nullptr);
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

// a.mp4 under tag 0000000001 and b.mp4 under 0000000002, both playable.
void map_two_playable_videos(AppFixture& fx) {
    add_playable(fx, "a.mp4");
    add_playable(fx, "b.mp4");
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    ASSERT_TRUE(fx->mapping_store->assign("0000000002", "b.mp4").ok());
}

TEST(TagWhilePlaying, IsOnlyLoggedAndTheVideoGoesOn) {
    AppFixture fx;
    map_two_playable_videos(fx);
    apply_action(*fx, Action::TagScanned{"0000000001"});
    until_opened(fx);
    ASSERT_TRUE(is_playing(fx->state));
    // Kept to compare the address later: a restarted or replaced player would normally show as
    // another view.
    const PlayerView* view = fx->player.view();

    // The capture begins after the open has finished, so the line about starting a.mp4 is not in
    // it and the comparison can be exact.
    test::LogCapture log(&logs::core);
    fx.advance(300ms);
    apply_action(*fx, Action::TagScanned{"0000000002"});

    EXPECT_EQ(log.lines(), (std::vector<std::string>{"info Tag scan ignored (video playing)\n"}));
    const auto& playing = std::get<PlayingState>(fx->state);
    EXPECT_EQ(playing.video_path, video(fx, "a.mp4"));
    EXPECT_EQ(playing.tag, "0000000001");
    EXPECT_EQ(fx->player.view(), view) << "the playing view is neither replaced nor restarted";

    // Admin mode ends the video; its scan had no picture on screen to time.
    fx.advance(2200ms);
    apply_action(*fx, Action::AdminTrigger{});
    const auto ends = fx.play_log->ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].reason, EndReason::Admin);
    EXPECT_EQ(ends[0].video, "a.mp4");
    // 300 ms before the ignored tag and 2200 ms after it make 2.5 s, so the ignored tag did not
    // reset the start.
    EXPECT_DOUBLE_EQ(ends[0].seconds_played, 2.5);
    const auto scans = fx.play_log->scans();
    // The records are in the order they were written, not the order of the tags. The ignored tag
    // was logged at once, while the first tag's record waited for a picture and was written when
    // admin mode ended the video.
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].outcome, ScanOutcome::IgnoredPlaying);
    EXPECT_EQ(scans[1].outcome, ScanOutcome::Played);
    EXPECT_EQ(scans[1].latency, std::nullopt);
}

TEST(TagWhileOpening, IsIgnoredAsWhilePlayingAndTheFirstVideoComes) {
    AppFixture fx;
    map_two_playable_videos(fx);
    apply_action(*fx, Action::TagScanned{"0000000001"});
    // No frame has run since the tag, so an open done inside apply_action would already have left
    // this state. That would hold up the UI for as long as the decoder needs.
    ASSERT_TRUE(is_opening(fx->state)) << "the open runs off the UI thread";
    EXPECT_EQ(fx->player.view(), nullptr);

    test::LogCapture log(&logs::core);
    apply_action(*fx, Action::TagScanned{"0000000002"});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"info Tag scan ignored (video playing)\n"}));
    ASSERT_EQ(fx.play_log->scans().size(), 1u) << "the first tag's line waits for its picture";
    EXPECT_EQ(fx.play_log->scans()[0].outcome, ScanOutcome::IgnoredPlaying);
    EXPECT_EQ(fx.play_log->scans()[0].video, "b.mp4");

    // Time passes between the tag and the end of the open, so the check on the start below can
    // tell the two instants apart.
    fx.advance(100ms);
    until_opened(fx);
    const auto& playing = std::get<PlayingState>(fx->state);
    EXPECT_EQ(playing.video_path, video(fx, "a.mp4"));
    EXPECT_EQ(playing.started, fx.clock) << "playing from its first picture";
    ASSERT_NE(fx->player.view(), nullptr);
    // Playing begins with a picture in hand, so there is no gap between the idle screen and the
    // video.
    EXPECT_EQ(fx->player.view()->first_picture(), FirstPicture::Ready);
}

TEST(TagWhileOpening, AdminModeGivesTheOpenUp) {
    AppFixture fx;
    add_playable(fx, "a.mp4");
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    apply_action(*fx, Action::TagScanned{"0000000001"});
    ASSERT_TRUE(is_opening(fx->state));
    apply_action(*fx, Action::AdminTrigger{});
    ASSERT_TRUE(is_admin(fx->state));
    EXPECT_FALSE(fx->player.opening());
    // Its scan is logged as played, with no first picture and so no latency, and its end right after.
    ASSERT_EQ(fx.play_log->records.size(), 2u);
    EXPECT_EQ(fx.play_log->scans().at(0).outcome, ScanOutcome::Played);
    EXPECT_EQ(fx.play_log->scans().at(0).latency, std::nullopt);
    EXPECT_EQ(fx.play_log->ends().at(0).reason, EndReason::Admin);
    // The video never left the opening state, so the time played is zero, not the time since the
    // tag.
    EXPECT_EQ(fx.play_log->ends().at(0).seconds_played, 0.0);
    std::this_thread::sleep_for(300ms);  // long enough for the given-up open to finish
    // A late result of the open must be dropped. If it were still handed out, a video could start
    // over admin mode.
    EXPECT_EQ(fx->player.take_open_outcome(), std::nullopt);
    EXPECT_EQ(fx->player.view(), nullptr);
}

TEST(EndOfVideo, FadesRunTheirCopiedDurationThenIdleWithOrWithoutTheLogo) {
    for (const bool to_black : {false, true}) {
        SCOPED_TRACE(to_black ? "fade_to_black" : "fade_to_logo");
        AppFixture fx;
        fx->config.playback.end_behavior = to_black ? EndBehavior::FadeToBlack : EndBehavior::FadeToLogo;
        fx->config.playback.fade_duration_ms = 3000;
        // The flag starts as the opposite of what the fade has to leave: true before a fade to
        // black, which ends without the logo, and false before a fade to the logo.
        fx->idle_screen.show_logo = to_black;  // must be set by the fade's end either way
        ended_playing(fx, "a.mp4");
        test::LogCapture log(&logs::core);

        // The first step after the end just starts the fade, and the state stays PlayingState
        // until the fade is over.
        end_of_video_step(*fx);
        const auto& fade = std::get<PlayingState>(fx->state).fade;
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->start, fx.clock);
        EXPECT_EQ(fade->to_black, to_black);

        fx->config.playback.fade_duration_ms = 500;  // a running fade keeps its length
        // 2999 ms is one short of the 3000 copied at the start. Had the fade read the new 500 from
        // the config, it would be over here.
        fx.advance(2999ms);
        end_of_video_step(*fx);
        EXPECT_TRUE(is_playing(fx->state));

        // The fade ends when the elapsed time equals its duration, so this last millisecond is
        // enough.
        fx.advance(1ms);
        end_of_video_step(*fx);
        EXPECT_TRUE(is_idle(fx->state));
        EXPECT_EQ(fx->idle_screen.show_logo, !to_black);
        // Three steps ran and the view was gone in each, yet there is one line: while a fade is
        // set, the end is not handled again.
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
    // Even a fade of no length takes one step to start and another to finish. The clock is not
    // moved between them, so an elapsed time of 0 has to satisfy a duration of 0.
    ASSERT_TRUE(is_playing(fx->state));
    end_of_video_step(*fx);
    EXPECT_TRUE(is_idle(fx->state));
    EXPECT_TRUE(fx->idle_screen.show_logo);
}

TEST(EndOfVideo, HoldLastFrameStaysPlaying) {
    AppFixture fx;
    fx->config.playback.end_behavior = EndBehavior::HoldLastFrame;
    ended_playing(fx, "a.mp4");
    // A copy, not a reference, since the steps below may replace the state it is compared with.
    const PlayingState before = std::get<PlayingState>(fx->state);
    for (int frame = 0; frame < 3; ++frame) {
        fx.advance(5s);
        end_of_video_step(*fx);
    }
    const auto& after = std::get<PlayingState>(fx->state);
    EXPECT_EQ(after.video_path, before.video_path);
    // The missing view is seen as an end in each of the three steps, over 15 s, but starts neither
    // a fade nor another video.
    EXPECT_FALSE(after.fade);
}

TEST(EndOfVideo, PlayNextWalksTheFolderThenIdlesOrWraps) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        AppFixture fx;
        for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) add_playable(fx, name);
        fx->config.playback.end_behavior = EndBehavior::PlayNextVideo;
        fx->config.playback.loop_playlist = loop;
        // Starting from the middle video gives a plain step first, b to c, and then the end of the
        // list, where looping makes the difference.
        ended_playing(fx, "b.mp4");
        // Sets the next video's start apart from the one ended_playing stored.
        fx.advance(1s);

        end_of_video_step(*fx);
        EXPECT_EQ(std::get<OpeningState>(fx->state).video_path, video(fx, "c.mp4"));
        until_opened(fx);
        const auto& next = std::get<PlayingState>(fx->state);
        EXPECT_EQ(next.video_path, video(fx, "c.mp4"));
        EXPECT_EQ(next.tag, "") << "play-next starts videos without a tag";
        EXPECT_EQ(next.started, fx.clock);
        ASSERT_NE(fx->player.view(), nullptr);

        // Stopping removes the view, which the next step takes as the end of the video. This saves
        // waiting for the two seconds of the clip.
        fx->player.stop();  // c.mp4 ends
        end_of_video_step(*fx);
        // Without looping there is nothing to open, so this returns at once.
        until_opened(fx);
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
    // A failed next entry ends the playlist instead of being skipped: in the first case c.mp4 is
    // playable and looping is on, and still the kiosk goes idle. When the folder cannot be listed
    // there is no next name to report, hence no further line.
    const Case cases[] = {
        {"next entry deleted, even when looping past it would find others",
         {"a.mp4", "gone.mp4", "c.mp4"},
         nullptr,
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
        // Starts as false, so the check below shows that the failure path itself brings the logo
        // back.
        fx->idle_screen.show_logo = false;
        test::LogCapture log(&logs::core);

        end_of_video_step(*fx);
        // Needed for the file that is not a video, since its failure is known after the open has
        // run. For the other cases it returns at once.
        until_opened(fx);

        EXPECT_TRUE(is_idle(fx->state));
        EXPECT_TRUE(fx->idle_screen.show_logo);
        EXPECT_EQ(fx->player.view(), nullptr);
        auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "info Video ended, playing next video\n");
        if (c.log.starts_with("error ")) {
            EXPECT_NE(lines.back().find("error   caused by: "), std::string::npos) << lines.back();
            // The decoder's reason is the last line. Removing it leaves the message itself at the
            // end for the prefix check.
            lines.pop_back();
        }
        if (c.log.empty()) {
            // Just the line about the end, already checked above.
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
    // The fade is measured on the fixture's clock, which this test does not advance, so the real
    // time spent below cannot end it.
    fx->config.playback.fade_duration_ms = 60'000;  // the fade outlasts the test
    apply_action(*fx, Action::TagScanned{"0000000001"});
    until_opened(fx);
    ASSERT_TRUE(is_playing(fx->state));
    test::LogCapture log(&logs::core);

    // The clip has to run out in real time here. std::get would throw if the state were no longer
    // PlayingState, so leaving playback early fails the test as well.
    run_frames(fx, [&] { return std::get<PlayingState>(fx->state).fade.has_value(); });
    ASSERT_TRUE(std::get<PlayingState>(fx->state).fade) << "the two-second clip never ended";
    // 50 steps of 5 ms give at least 250 ms under the fade, in which a repeated end would be
    // noticed and logged again.
    for (int frame = 0; frame < 50; ++frame) {  // the view loops on during the fade
        end_of_video_step(*fx);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(log.count("info Video ended, fading to logo"), 1);
    EXPECT_TRUE(is_playing(fx->state));
    const auto ends = fx.play_log->ends();
    ASSERT_EQ(ends.size(), 1u) << "the passes looped under the fade are no new ends";
    EXPECT_EQ(ends[0].reason, EndReason::Ended);
    EXPECT_EQ(ends[0].tag, "0000000001");
    EXPECT_EQ(ends[0].video, "a.mp4");
}

// A one-second clip under a long fade keeps looping (new passes keep coming),
// and its later ends do not start the end behaviour again.
TEST(EndOfVideo, AClipShorterThanTheFadeLoopsUnderItAndEndsOnce) {
    AppFixture fx;
    // Copied directly because add_playable uses the two-second clip, which would need a longer run
    // to show several passes.
    std::filesystem::copy_file(test::media("odd_322x242.mp4"), fx.dir.root() / "videos" / "short.mp4");
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "short.mp4").ok());
    fx->config.playback.fade_duration_ms = 60'000;
    apply_action(*fx, Action::TagScanned{"0000000001"});
    until_opened(fx);
    test::LogCapture log(&logs::core);

    run_frames(fx, [&] { return std::get<PlayingState>(fx->state).fade.has_value(); });
    ASSERT_TRUE(std::get<PlayingState>(fx->state).fade) << "the clip never ended";
    // The condition counts its own calls and stops the loop at the 601st, so up to 600 frames are
    // run, each with a sleep of 5 ms. The deadline in run_frames applies as well.
    const auto generations = run_frames(fx, [n = 0]() mutable { return ++n > 600; });  // 3 s or more
    // Pictures of different passes carry different generations, so two distinct values prove that
    // the clip began again under the fade. A frozen picture would give one value at most.
    const std::set<uint64_t> passes(generations.begin(), generations.end());
    EXPECT_GE(passes.size(), 2u) << "the picture froze under the fade";
    EXPECT_EQ(log.count("info Video ended, fading to logo"), 1);
}

}  // namespace
}  // namespace tessivo
