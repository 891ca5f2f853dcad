// The status screen's reducer rows and its lines: Ctrl+Shift+I opens it from
// the idle screen only when admin access is on and an exhibit file is in
// force; Up and Down scroll within its rows; Escape goes back without
// quitting; tags are ignored meanwhile. Its lines say what the media check
// found, red for a file that will not play and for a tag that plays nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/apply_action.h"
#include "app/frame_logic.h"
#include "app/status_rows.h"
#include "app_fixture.h"
#include "os/utf8_path.h"
#include "support/log_capture.h"

namespace tessivo {
namespace {

using testing::AppFixture;

KeyPress key(Key k, bool ctrl = false, bool shift = false) {
    KeyPress press;
    press.key = k;
    press.ctrl = ctrl;
    press.shift = shift;
    return press;
}

const KeyPress kCtrlShiftI = key(Key::I, true, true);

void with_exhibit(AppFixture& fx) {
    fx->exhibit.present = true;
    fx->exhibit_path = "./exhibit.json";
}

TEST(StatusScreen, CtrlShiftIOpensItOnlyFromIdleWithAdminAccessAndAnExhibitFile) {
    struct Case {
        const char* what;
        bool admin_code_enabled;
        bool exhibit;
        KeyPress press;
        bool opens;
    };
    const Case cases[] = {
        {"all there", true, true, kCtrlShiftI, true},
        {"admin access off", false, true, kCtrlShiftI, false},
        {"no exhibit file", true, false, kCtrlShiftI, false},
        {"I alone", true, true, key(Key::I), false},
        {"Ctrl+I", true, true, key(Key::I, true), false},
        {"Ctrl+Shift+A is admin mode", true, true, key(Key::A, true, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture fx({"a.mp4"});
        fx->config.admin_code_enabled = c.admin_code_enabled;
        if (c.exhibit) with_exhibit(fx);
        run_frame_logic(*fx, {c.press});
        EXPECT_EQ(is_status(fx->state), c.opens);
        if (c.opens) { EXPECT_EQ(std::get<StatusState>(fx->state).videos, std::vector<std::string>{"a.mp4"}); }
    }

    AppFixture playing({"a.mp4"});
    with_exhibit(playing);
    playing->state = PlayingState{playing.dir.path("videos/a.mp4"), "0000000001", playing.clock, std::nullopt};
    run_frame_logic(*playing, {kCtrlShiftI});
    EXPECT_TRUE(is_playing(playing->state)) << "not over a video";
}

TEST(StatusScreen, UpAndDownScrollWithinItsRowsEscapeReturnsToIdleAndTagsAreIgnored) {
    AppFixture fx({"a.mp4", "b.mp4", "c.mp4"});
    with_exhibit(fx);
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    run_frame_logic(*fx, {kCtrlShiftI});
    ASSERT_TRUE(is_status(fx->state));
    const auto first_row = [&] { return std::get<StatusState>(fx->state).first_row; };
    const size_t rows = status_rows(*fx, std::get<StatusState>(fx->state)).size();

    run_frame_logic(*fx, {key(Key::ArrowUp)});
    EXPECT_EQ(first_row(), 0u) << "nothing above the first row";
    run_frame_logic(*fx, {key(Key::ArrowDown), key(Key::ArrowDown)});
    EXPECT_EQ(first_row(), 2u);
    KeyPresses many(rows + 5, key(Key::ArrowDown));
    run_frame_logic(*fx, many);
    EXPECT_EQ(first_row(), rows - 1) << "the last row stays in view";
    run_frame_logic(*fx, {key(Key::ArrowUp)});
    EXPECT_EQ(first_row(), rows - 2);

    fx.effects.take_calls();
    apply_action(*fx, Action::TagScanned{"0000000001"});
    EXPECT_TRUE(is_status(fx->state));
    EXPECT_TRUE(fx.effects.take_calls().empty()) << "nothing plays";

    EXPECT_FALSE(run_frame_logic(*fx, {key(Key::Escape)})) << "Escape leaves the screen, not the kiosk";
    EXPECT_TRUE(is_idle(fx->state));
    EXPECT_TRUE(run_frame_logic(*fx, {key(Key::Escape)})) << "and on the idle screen quits, as ever";
}

MediaCheck playable(double seconds, std::optional<Loudness> loudness) {
    MediaCheck c;
    c.playable = true;
    c.duration_seconds = seconds;
    c.width = 1920;
    c.height = 1080;
    c.video_codec = "h264";
    c.has_sound = true;
    c.sound_codec = "aac";
    c.loudness_measured = true;
    c.loudness = loudness;
    return c;
}

// A media check over the fixture's folder whose verdicts the test gives, by
// file name; it has finished its first pass on return.
std::shared_ptr<MediaChecker> checked(AppFixture& fx, std::map<std::string, MediaCheck> verdicts, bool normalize) {
    auto checker = std::make_shared<MediaChecker>(MediaChecker::Options{
        .folder = fx->config.video_directory,
        .cache_path = fx.dir.path("cache.json"),
        .settings = {.enabled = true, .normalize = normalize, .target_lufs = -23.0, .max_boost_db = 12.0},
        .check = [verdicts](const std::string& path, bool,
                            const KeepChecking&) { return verdicts.at(utf8_of(path_from_utf8(path).filename())); },
        .on_thread_start = {},
        .on_counts = {},
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (checker->passes() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(checker->passes(), 1u);
    return checker;
}

std::vector<StatusRow> problems(const std::vector<StatusRow>& rows) {
    std::vector<StatusRow> red;
    for (const StatusRow& row : rows)
        if (row.kind == StatusRowKind::Problem) red.push_back(row);
    return red;
}

bool has_row(const std::vector<StatusRow>& rows, StatusRowKind kind, const std::string& text) {
    return std::find(rows.begin(), rows.end(), StatusRow{kind, text}) != rows.end();
}

TEST(StatusRows, EachVideoWithWhatTheCheckFoundAndARedLineForEachThatWillNotPlayOrTagThatPlaysNothing) {
    const std::string cyrillic = "\xd0\xb2\xd0\xb8\xd0\xb4\xd0\xb5\xd0\xbe.mp4";
    AppFixture fx({"good.mp4", "cut.mp4"});
    std::ofstream(path_from_utf8(fx->config.video_directory) / path_from_utf8(cyrillic)) << "";  // named as on disk
    with_exhibit(fx);
    fx->exhibit.sound.device = "HDMI";
    fx->reader_device = "/dev/input/event7";
    MediaCheck cut;
    cut.reason = "cut short: no picture near its end";
    MediaCheck silent = playable(3723.0, Loudness{-HUGE_VAL, -HUGE_VAL});
    fx->media_check =
        checked(fx, {{"good.mp4", playable(65.4, Loudness{-33.0, -20.0})}, {"cut.mp4", cut}, {cyrillic, silent}}, true);
    for (const auto& [tag, video] : std::vector<std::pair<std::string, std::string>>{
             {"0000000001", "good.mp4"}, {"0000000002", "cut.mp4"}, {"0000000003", "gone.mp4"}})
        ASSERT_TRUE(fx->mapping_store->assign(tag, video).ok());
    run_frame_logic(*fx, {kCtrlShiftI});
    const auto rows = status_rows(*fx, std::get<StatusState>(fx->state));

    EXPECT_TRUE(has_row(rows, StatusRowKind::Plain,
                        "good.mp4  1:05.4  1920x1080  h264  sound aac  -33.0 LUFS, peak -20.0 dBTP  gain +10.0 dB"));
    EXPECT_TRUE(
        has_row(rows, StatusRowKind::Plain, cyrillic + "  1:02:03  1920x1080  h264  sound aac  silent  gain +0.0 dB"));
    EXPECT_EQ(problems(rows),
              (std::vector<StatusRow>{
                  {StatusRowKind::Problem, "cut.mp4  will not play: cut short: no picture near its end"},
                  {StatusRowKind::Problem, "0000000002 -> cut.mp4: will not play: cut short: no picture near its end"},
                  {StatusRowKind::Problem, "0000000003 -> gone.mp4: file missing"},
              }));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Heading, "Videos: 3 in " + fx->config.video_directory + ", 3 checked"));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Plain, "Sound device: none open (asked for \"HDMI\")"));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Plain, "Reader: /dev/input/event7"));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Plain, "Exhibit file: ./exhibit.json: in force"));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Plain, "Update check: not finished"));

    fx->update_outcome = UpdateCheckOutcome{UpdateCheckOutcome::Failed{"timed out"}};
    EXPECT_TRUE(has_row(status_rows(*fx, std::get<StatusState>(fx->state)), StatusRowKind::Plain,
                        "Update check: failed: timed out"));
}

TEST(StatusRows, BeforeTheCheckAndWithoutNormalizingNothingIsClaimed) {
    AppFixture fx({"a.mp4"});
    with_exhibit(fx);
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4").ok());
    run_frame_logic(*fx, {kCtrlShiftI});
    auto rows = status_rows(*fx, std::get<StatusState>(fx->state));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Muted, "a.mp4  not checked yet"));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Plain, "Every tag maps to a file that plays"));
    EXPECT_TRUE(problems(rows).empty());

    MediaCheck unmeasured = playable(2.0, std::nullopt);
    unmeasured.loudness_measured = false;
    fx->media_check = checked(fx, {{"a.mp4", unmeasured}}, false);
    rows = status_rows(*fx, std::get<StatusState>(fx->state));
    EXPECT_TRUE(has_row(rows, StatusRowKind::Plain, "a.mp4  0:02.0  1920x1080  h264  sound aac  loudness not measured"))
        << "no gain when not normalizing";
}

}  // namespace
}  // namespace tessivo
