// Keyboard rules inside the settings tabs, and the pure helpers they share
// with the drawing (row layout, value steps, the shown playlist).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "app/apply_action.h"
#include "app/settings_keys.h"
#include "app/settings_rows.h"
#include "app/shown_playlist.h"
#include "app_fixture.h"
#include "support/log_capture.h"

namespace tessivo {
namespace {

using testing::AppFixture;
using Names = std::vector<std::string>;
using Calls = std::vector<std::string>;

// The cast cuts the fraction off instead of rounding, so an opacity just below 0.8 gives 79 and
// not 80.
int percent(float opacity) { return static_cast<int>(opacity * 100.0f); }

// ---- pure helpers ---------------------------------------------------------

TEST(OpacityStep, ClampsAndAccumulatesInFloat) {
    // At either end a step outwards returns the limit exactly, which is why plain equality can be
    // used on floats here.
    EXPECT_EQ(step_opacity(1.0f, +1), 1.0f);
    EXPECT_EQ(step_opacity(0.0f, -1), 0.0f);

    // Four steps of 0.05 lead from 1 to about 0.8. The rounding errors add up because each step
    // starts from the last result and is not snapped to a grid.
    float o = 1.0f;
    for (int i = 0; i < 4; ++i) o = step_opacity(o, -1);
    EXPECT_EQ(percent(o), 79);  // just below 0.8 after four float steps
    // Sixteen more steps make twenty, which is the whole way from 1 to 0.
    for (int i = 4; i < 20; ++i) o = step_opacity(o, -1);
    EXPECT_EQ(o, 0.0f);  // the last step overshoots and is clamped
}

TEST(MillisStep, StepsAndClampsInto500To5000) {
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    // The largest value that still fits a signed 64-bit integer. Stepping up from it must not
    // overflow.
    constexpr uint64_t int64_max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    struct Case {
        uint64_t from;
        int direction;
        uint64_t expected;
    };
    // A step is 500 and the result is clamped afterwards: 4800 goes to 5300 and back to 5000, 700
    // to 200 and up to 500, while 100 steps to 600 without being raised to 500 first. Stepping
    // down from 0 must not wrap round to a huge value. Stored values beyond the signed range end
    // at 500, not at 5000.
    const Case cases[] = {
        {3000, +1, 3500},         {3000, -1, 2500},      {5000, +1, 5000},      {500, -1, 500},
        {4800, +1, 5000},         {700, -1, 500},        {0, -1, 500},          {100, +1, 600},  // below the range
        {9000, -1, 5000},         {int64_max, +1, 5000}, {int64_max, -1, 5000},                  // above it
        {int64_max + 1, +1, 500}, {max, -1, 500},        {max, +1, 500},  // beyond signed 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(step_millis(c.from, c.direction), c.expected) << c.from << " step " << c.direction;
}

TEST(SettingsRows, LastRowPerTab) {
    // Rows count from 0. The folder row and the count row come first, then one row for each video,
    // so no videos give 1 and three give 4.
    EXPECT_EQ(last_settings_row(SettingsTab::Videos, 0, EndBehavior::FadeToLogo), 1u);
    EXPECT_EQ(last_settings_row(SettingsTab::Videos, 3, EndBehavior::FadeToLogo), 4u);
    EXPECT_EQ(last_settings_row(SettingsTab::Logo, 3, EndBehavior::FadeToLogo), 2u);
    EXPECT_EQ(last_settings_row(SettingsTab::Advanced, 3, EndBehavior::FadeToLogo), 2u);
    for (auto b : {EndBehavior::FadeToLogo, EndBehavior::FadeToBlack, EndBehavior::PlayNextVideo})
        EXPECT_EQ(last_settings_row(SettingsTab::Playback, 0, b), 3u);
    // Holding the last frame has neither a fade length nor a loop setting, so the tab is one row
    // shorter.
    EXPECT_EQ(last_settings_row(SettingsTab::Playback, 0, EndBehavior::HoldLastFrame), 2u);
}

TEST(SettingsRows, PlaybackRowsFollowEndBehavior) {
    using R = PlaybackRow;
    struct Case {
        EndBehavior behavior;
        R row2, row3;
    };
    const Case cases[] = {
        {EndBehavior::FadeToLogo, R::FadeDuration, R::Cooldown},
        {EndBehavior::FadeToBlack, R::FadeDuration, R::Cooldown},
        {EndBehavior::PlayNextVideo, R::LoopPlaylist, R::Cooldown},
        {EndBehavior::HoldLastFrame, R::Cooldown, R::None},
    };
    // The first two rows are the same for each behaviour. Row 2 depends on it, and the cooldown
    // moves up to row 2 when there is nothing else to show there.
    for (const auto& c : cases) {
        EXPECT_EQ(playback_row(c.behavior, 0), R::ScaleMode);
        EXPECT_EQ(playback_row(c.behavior, 1), R::EndBehavior);
        EXPECT_EQ(playback_row(c.behavior, 2), c.row2);
        EXPECT_EQ(playback_row(c.behavior, 3), c.row3);
        // A row past the end gives None rather than the last real row, so a stale focus cannot
        // change a setting.
        EXPECT_EQ(playback_row(c.behavior, 4), R::None);
    }
}

TEST(ShownPlaylist, StoredOrderThenTheRestOfTheListing) {
    struct Case {
        const char* what;
        Names order, videos, expected;
    };
    // The stored order decides first and may name files that are gone, which are dropped: c, x, a
    // against a, b, c gives c, a, then the unordered b. A name stored twice is kept twice, since
    // the order is followed entry by entry. Matching respects case, so A.mp4 does not stand for
    // a.mp4.
    const Case cases[] = {
        {"no stored order", {}, {"a.mp4", "b.mp4", "c.mp4"}, {"a.mp4", "b.mp4", "c.mp4"}},
        {"missing entries dropped, unordered appended",
         {"c.mp4", "x.mp4", "a.mp4"},
         {"a.mp4", "b.mp4", "c.mp4"},
         {"c.mp4", "a.mp4", "b.mp4"}},
        {"duplicates shown twice", {"a.mp4", "b.mp4", "a.mp4"}, {"a.mp4", "b.mp4"}, {"a.mp4", "b.mp4", "a.mp4"}},
        {"byte-wise match only", {"A.mp4"}, {"a.mp4"}, {"a.mp4"}},
        {"nothing listed", {"a.mp4"}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_playlist(c.order, c.videos), c.expected) << c.what;
}

// ---- what a key stands for -------------------------------------------------

// The settings change (or the dialog) a key on a focused row stands for; the
// key itself changes no setting.
TEST(SettingsKeyOutcome, EachKeyStandsForItsSetActionOrDialog) {
    enum class Press { Left, Right, Activate };
    using D = SettingsDialog;
    struct Case {
        const char* what;
        SettingsTab tab;
        uint32_t row, item;
        Press press;
        SettingsKeyOutcome outcome;
    };
    const auto set = [](Action a) { return SettingsKeyOutcome{std::move(a)}; };
    const Case cases[] = {
        {"Browse...", SettingsTab::Logo, 0, 0, Press::Activate, {std::nullopt, D::LogoImage}},
        {"Reset, quietly", SettingsTab::Logo, 0, 1, Press::Activate, set(Action::SetLogoPath{"", true})},
        {"display mode Fit, quietly", SettingsTab::Logo, 1, 1, Press::Activate,
         set(Action::SetLogoDisplayMode{LogoDisplayMode::Fit, true})},
        {"display mode Tiled", SettingsTab::Logo, 1, 3, Press::Activate,
         set(Action::SetLogoDisplayMode{LogoDisplayMode::Tiled, true})},
        {"opacity up at the limit, saved still", SettingsTab::Logo, 2, 0, Press::Right,
         set(Action::SetLogoOpacity{1.0f})},
        {"opacity down", SettingsTab::Logo, 2, 0, Press::Left, set(Action::SetLogoOpacity{step_opacity(1.0f, -1)})},
        {"Enter on the opacity row", SettingsTab::Logo, 2, 0, Press::Activate, {}},
        {"folder row", SettingsTab::Videos, 0, 0, Press::Activate, {std::nullopt, D::VideoFolder}},
        {"count row with a stored order", SettingsTab::Videos, 1, 0, Press::Activate, set(Action::ClearVideoOrder{})},
        {"an entry row", SettingsTab::Videos, 2, 0, Press::Activate, {}},
        {"scale mode Stretch", SettingsTab::Playback, 0, 2, Press::Activate,
         set(Action::SetScaleMode{ScaleMode::Stretch})},
        {"end behaviour Hold Frame", SettingsTab::Playback, 1, 3, Press::Activate,
         set(Action::SetEndBehavior{EndBehavior::HoldLastFrame})},
        {"fade duration at its top, saved still", SettingsTab::Playback, 2, 0, Press::Right,
         set(Action::SetFadeDuration{5000})},
        {"fade duration down", SettingsTab::Playback, 2, 0, Press::Left, set(Action::SetFadeDuration{4500})},
        {"cooldown up", SettingsTab::Playback, 3, 0, Press::Right, set(Action::SetPlaybackCooldown{1500})},
        {"mock mode, stored only", SettingsTab::Advanced, 0, 0, Press::Activate, set(Action::SetMockMode{true, true})},
        {"fullscreen", SettingsTab::Advanced, 1, 0, Press::Activate, set(Action::SetFullscreen{false})},
        {"admin access", SettingsTab::Advanced, 2, 0, Press::Activate, set(Action::SetAdminCodeEnabled{false})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Config config;
        config.logo.opacity = 1.0f;
        config.playback.fade_duration_ms = 5000;
        config.playback_cooldown_ms = 1000;
        config.playback.video_order = {"b.mp4", "a.mp4"};
        AdminState admin;
        admin.videos = {"a.mp4", "b.mp4"};
        admin.screen = screen_of(c.tab);
        admin.on_tab_bar = false;
        admin.focus_row = c.row;
        admin.focus_item = c.item;
        const AdminState before = admin;

        SettingsKeyOutcome outcome;
        switch (c.press) {
            case Press::Left: outcome.action = settings_left(admin, config); break;
            case Press::Right: outcome.action = settings_right(admin, config); break;
            case Press::Activate: outcome = settings_activate(admin, config); break;
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(admin, before) << "a value row keeps the focus";
    }
}

TEST(SettingsKeyOutcome, PlayNextShowsTheLoopSwitchInsteadOfTheFade) {
    Config config;
    config.playback.end_behavior = EndBehavior::PlayNextVideo;
    AdminState admin;
    admin.screen = AdminScreen::SettingsPlayback;
    admin.on_tab_bar = false;
    admin.focus_row = 2;
    for (const bool loop : {false, true}) {
        config.playback.loop_playlist = loop;
        EXPECT_EQ(settings_activate(admin, config), SettingsKeyOutcome{Action::SetLoopPlaylist{!loop}});
        EXPECT_EQ(settings_right(admin, config), std::nullopt);
    }
    config.playback.end_behavior = EndBehavior::HoldLastFrame;  // the cooldown moves up a row
    config.playback_cooldown_ms = 1000;
    EXPECT_EQ(settings_left(admin, config), std::optional<Action>(Action::SetPlaybackCooldown{500}));
}

// ---- keys applied to a kiosk ------------------------------------------------

// A kiosk in admin mode with `tab` open and the keyboard inside it.
struct TabFixture : AppFixture {
    explicit TabFixture(SettingsTab tab, const Names& videos = {}) : AppFixture(videos) {
        AdminState admin;
        admin.videos = videos;
        admin.screen = screen_of(tab);
        admin.highlighted_tab = tab;
        admin.on_tab_bar = false;
        app->state = admin;
    }
    void press(const Action& a, int times = 1) {
        for (int i = 0; i < times; ++i) apply_action(*app, a);
    }
    void focus(uint32_t row, uint32_t item = 0) {
        admin().focus_row = row;
        admin().focus_item = item;
    }
    bool saved() const { return !effects.saved.empty(); }
    // What the last save was given.
    Config on_disk() const {
        EXPECT_TRUE(saved());
        return saved() ? effects.saved.back() : Config{};
    }
    bool at_tab_bar() { return admin().on_tab_bar && admin().focus_row == 0 && admin().focus_item == 0; }
};

TEST(SettingsKeys, DownStopsAtEachTabsLastRowAndResetsTheItem) {
    struct Case {
        SettingsTab tab;
        Names videos;
        EndBehavior behavior;
        uint32_t last;
    };
    const Case cases[] = {
        {SettingsTab::Videos, {"a.mp4", "b.mp4", "c.mp4"}, EndBehavior::FadeToLogo, 4},
        {SettingsTab::Videos, {}, EndBehavior::FadeToLogo, 1},
        {SettingsTab::Logo, {}, EndBehavior::FadeToLogo, 2},
        {SettingsTab::Playback, {}, EndBehavior::PlayNextVideo, 3},
        {SettingsTab::Playback, {}, EndBehavior::HoldLastFrame, 2},
        {SettingsTab::Advanced, {}, EndBehavior::FadeToLogo, 2},
    };
    for (const auto& c : cases) {
        TabFixture fx(c.tab, c.videos);
        fx->config.playback.end_behavior = c.behavior;
        // Item 2 is set so that the reset to 0 by the first Down can be seen.
        fx.focus(0, 2);
        fx.press(Action::RowDown{});
        EXPECT_EQ(fx.admin().focus_item, 0u);
        // Eleven presses in all are more than the longest tab here has rows, the last being row 4.
        fx.press(Action::RowDown{}, 10);
        EXPECT_EQ(fx.admin().focus_row, c.last) << tab_name(c.tab);
        // The item is moved off 0 again, because a Down that resets the item without moving the
        // row would otherwise go unnoticed.
        fx.admin().focus_item = 1;
        fx.press(Action::RowDown{});
        EXPECT_EQ(fx.admin().focus_row, c.last);
        EXPECT_EQ(fx.admin().focus_item, 1u) << "Down at the last row changes nothing";
        // Moving the focus is not a change of settings, so nothing may be written.
        EXPECT_FALSE(fx.saved());
    }
}

TEST(SettingsKeys, DownDoesNothingWhenTheFocusLiesPastTheLastRow) {
    TabFixture fx(SettingsTab::Videos, {"a.mp4"});
    // One video makes row 2 the last, so row 7 does not exist. Down has to compare with "at or
    // past" the last row: a test for equality would let the focus run on.
    fx.focus(7);  // the folder changed to one with fewer videos
    fx.press(Action::RowDown{});
    EXPECT_EQ(fx.admin().focus_row, 7u);
}

TEST(SettingsKeys, ButtonRowsMoveTheItemAndLeaveToTheTabBarAtTheFirst) {
    struct Case {
        SettingsTab tab;
        uint32_t row;
        uint32_t last_item;
    };
    // last_item is the number of buttons less one: two on the first logo row, four on each of the
    // others.
    const Case cases[] = {
        {SettingsTab::Logo, 0, 1},
        {SettingsTab::Logo, 1, 3},
        {SettingsTab::Playback, 0, 3},
        {SettingsTab::Playback, 1, 3},
    };
    for (const auto& c : cases) {
        TabFixture fx(c.tab);
        fx.focus(c.row);
        // Six presses are more than the widest row needs, so the item has to stop at the last
        // button and not wrap round.
        fx.press(Action::Right{}, 6);
        EXPECT_EQ(fx.admin().focus_item, c.last_item) << tab_name(c.tab) << " row " << c.row;
        // Exactly as many presses as it takes to reach the first button. The next Left is the one
        // that leaves the tab.
        fx.press(Action::Left{}, static_cast<int>(c.last_item));
        EXPECT_EQ(fx.admin().focus_item, 0u);
        EXPECT_FALSE(fx.admin().on_tab_bar);
        fx.press(Action::Left{});
        EXPECT_TRUE(fx.at_tab_bar());
        EXPECT_FALSE(fx.saved());
    }
}

TEST(SettingsKeys, VideosAndAdvancedLeaveWithLeftFromAnyRowAndIgnoreRight) {
    for (auto tab : {SettingsTab::Videos, SettingsTab::Advanced}) {
        TabFixture fx(tab, {"a.mp4", "b.mp4"});
        // In the Videos tab this row is the first video, in Advanced it is the last switch. Both
        // have no buttons side by side, so Left has no item to move and leaves at once.
        fx.focus(2);
        fx.press(Action::Right{});
        EXPECT_EQ(fx.admin().focus_row, 2u);
        EXPECT_FALSE(fx.admin().on_tab_bar);
        fx.press(Action::Left{});
        EXPECT_TRUE(fx.at_tab_bar()) << tab_name(tab);
        // The focus goes to the tab bar but the tab itself stays open.
        EXPECT_EQ(fx.admin().screen, screen_of(tab));
        EXPECT_FALSE(fx.saved());
    }
}

TEST(SettingsKeys, OpacityStepsAreSavedEvenAtTheLimit) {
    TabFixture fx(SettingsTab::Logo);
    fx->config.logo.opacity = 1.0f;
    fx.focus(2);
    // The value is at its upper limit already, so this press changes nothing in memory, yet it
    // must write the file.
    fx.press(Action::Right{});
    EXPECT_EQ(fx->config.logo.opacity, 1.0f);
    ASSERT_TRUE(fx.saved());

    fx.press(Action::Left{}, 4);
    EXPECT_EQ(percent(fx->config.logo.opacity), 79);
    // Exact equality, so the float has to survive being written to the file and read back without
    // loss.
    EXPECT_EQ(fx.on_disk().logo.opacity, fx->config.logo.opacity);
    // With the four presses before, these make twenty, enough to reach 0 from 1.
    fx.press(Action::Left{}, 16);
    EXPECT_EQ(fx->config.logo.opacity, 0.0f);
    EXPECT_EQ(fx.on_disk().logo.opacity, 0.0f);
    // Enter has nothing to apply on a slider.
    fx.press(Action::Activate{});
    EXPECT_EQ(fx->config.logo.opacity, 0.0f);
    EXPECT_FALSE(fx.admin().on_tab_bar) << "left on the opacity row never leaves";
}

TEST(SettingsKeys, PlaybackValueRowsStepTheirSetting) {
    enum class Field { Fade, Cooldown, None };
    struct Case {
        EndBehavior behavior;
        uint32_t row;
        Field field;
    };
    // The same row number means different settings depending on the end behaviour: row 2 is the
    // fade, the loop checkbox or the cooldown. The key handling must therefore look the row up
    // instead of using fixed numbers.
    const Case cases[] = {
        {EndBehavior::FadeToLogo, 2, Field::Fade},
        {EndBehavior::FadeToBlack, 2, Field::Fade},
        {EndBehavior::FadeToLogo, 3, Field::Cooldown},
        {EndBehavior::PlayNextVideo, 3, Field::Cooldown},
        {EndBehavior::HoldLastFrame, 2, Field::Cooldown},
        {EndBehavior::PlayNextVideo, 2, Field::None},  // the loop checkbox: Left leaves
        {EndBehavior::HoldLastFrame, 3, Field::None},  // a row that no longer exists: Left leaves
    };
    for (const auto& c : cases) {
        TabFixture fx(SettingsTab::Playback);
        auto& cfg = fx->config;
        cfg.playback.end_behavior = c.behavior;
        // The fade starts at its upper limit and the cooldown inside its range, so one Right tests
        // clamping on the first and a plain step on the second.
        cfg.playback.fade_duration_ms = 5000;
        cfg.playback_cooldown_ms = 1000;
        const std::string what = std::string(label(c.behavior)) + " row " + std::to_string(c.row);
        fx.focus(c.row);

        fx.press(Action::Right{});
        fx.press(Action::Activate{});  // nothing on a slider; on the loop row it toggles
        if (c.field == Field::None) {
            // Neither value may move, which shows that Right did not fall through to a slider on
            // another row.
            EXPECT_EQ(cfg.playback.fade_duration_ms, 5000u) << what;
            EXPECT_EQ(cfg.playback_cooldown_ms, 1000u) << what;
            fx.press(Action::Left{});
            EXPECT_TRUE(fx.at_tab_bar()) << what;
            continue;
        }
        if (c.field == Field::Fade) {
            EXPECT_EQ(cfg.playback.fade_duration_ms, 5000u) << what;  // clamped, and still saved
            ASSERT_TRUE(fx.saved()) << what;
            // Nine steps of 500 lead from 5000 to 500. The tenth is clamped there and, unlike on a
            // button row, does not leave the tab.
            fx.press(Action::Left{}, 10);
            EXPECT_EQ(cfg.playback.fade_duration_ms, 500u) << what;
            EXPECT_EQ(fx.on_disk().playback.fade_duration_ms, 500u) << what;
            // The other slider is checked too, so a step applied to the wrong setting is found.
            EXPECT_EQ(cfg.playback_cooldown_ms, 1000u) << what;
        } else {
            EXPECT_EQ(cfg.playback_cooldown_ms, 1500u) << what;
            fx.press(Action::Left{});
            EXPECT_EQ(cfg.playback_cooldown_ms, 1000u) << what;
            EXPECT_EQ(fx.on_disk().playback_cooldown_ms, 1000u) << what;
            EXPECT_EQ(cfg.playback.fade_duration_ms, 5000u) << what;
        }
        EXPECT_FALSE(fx.admin().on_tab_bar) << what;
    }
}

TEST(SettingsKeys, PlaybackEnterAppliesTheFocusedButtonAndTogglesLoop) {
    TabFixture fx(SettingsTab::Playback);
    auto& playback = fx->config.playback;
    // Native is not the first button, so the test can tell a focus on the first button from a
    // focus on the current value.
    playback.scale_mode = ScaleMode::Native;
    fx.press(Action::Activate{});  // entering the tab focuses "Fit", not the current value
    EXPECT_EQ(playback.scale_mode, ScaleMode::Fit);
    EXPECT_EQ(fx.on_disk().playback.scale_mode, ScaleMode::Fit);

    // From item 0 two steps lead to the third button, which is Stretch.
    fx.press(Action::Right{}, 2);
    fx.press(Action::Activate{});
    EXPECT_EQ(playback.scale_mode, ScaleMode::Stretch);

    fx.press(Action::RowDown{});
    // Going down a row has set the item back to 0, so two steps are again needed for the third
    // button. With the old item kept, they would end on the fourth.
    fx.press(Action::Right{}, 2);
    fx.press(Action::Activate{});
    EXPECT_EQ(playback.end_behavior, EndBehavior::PlayNextVideo);

    // Row 2 is the loop checkbox because the behaviour has just become PlayNextVideo. Under a fade
    // it would be the duration and Enter would do nothing.
    fx.press(Action::RowDown{});
    fx.press(Action::Activate{});
    EXPECT_TRUE(playback.loop_playlist);
    EXPECT_TRUE(fx.on_disk().playback.loop_playlist);
    fx.press(Action::Activate{});
    EXPECT_FALSE(playback.loop_playlist);
    EXPECT_FALSE(fx.on_disk().playback.loop_playlist);
}

TEST(SettingsKeys, AdvancedEnterTogglesTheFocusedSwitch) {
    TabFixture fx(SettingsTab::Advanced);
    Config& cfg = fx->config;
    // A copy of the values before, so the test checks that they flip without relying on the
    // defaults.
    const Config before = cfg;
    fx.focus(1);
    fx.press(Action::Activate{});
    EXPECT_EQ(cfg.fullscreen, !before.fullscreen);
    EXPECT_EQ(fx.on_disk().fullscreen, !before.fullscreen);
    fx.focus(2);
    fx.press(Action::Activate{});
    EXPECT_EQ(cfg.admin_code_enabled, !before.admin_code_enabled);
    EXPECT_EQ(fx.on_disk().admin_code_enabled, !before.admin_code_enabled);
    // The mock switch is on row 0, which was not pressed, so it has to keep its value.
    EXPECT_EQ(cfg.mock_mode, before.mock_mode);
}

TEST(SettingsKeys, KeyboardMockToggleOnlyChangesTheStoredValue) {
    TabFixture fx(SettingsTab::Advanced);
    fx->tag_reader.on_key(Key::Num4, false, false, fx.clock);  // a partly typed tag
    // The fixture starts with row 0 focused, which is the mock switch in this tab.
    fx.press(Action::Activate{});
    EXPECT_TRUE(fx->config.mock_mode);
    EXPECT_TRUE(fx.on_disk().mock_mode);
    EXPECT_FALSE(fx->tag_reader.mock()) << "the running reader keeps its mode";
    EXPECT_EQ(fx->tag_reader.buffer(), "4") << "and is not replaced";
    // The running kiosk does not switch to logging keys either: just the stored setting changes.
    EXPECT_FALSE(fx->key_logging);
}

TEST(SettingsKeys, EnterOnBrowseAppliesTheChosenLogoLikeAClick) {
    TabFixture fx(SettingsTab::Logo);
    const std::string chosen = fx.dir.path("brand.png");
    fx.next_image_choice = chosen;
    fx->idle_screen.logo_load_attempted = true;
    const auto shown = std::make_shared<const GpuTexture>(GpuTexture{7, 200, 100});
    fx->idle_screen.logo = shown;
    fx.press(Action::Activate{});
    EXPECT_EQ(fx->config.logo.path, chosen);
    EXPECT_EQ(fx.on_disk().logo.path, chosen);
    EXPECT_EQ(fx.admin().settings_message, "Logo updated");
    EXPECT_FALSE(fx->idle_screen.logo_load_attempted) << "the logo is loaded again";
    EXPECT_EQ(fx->idle_screen.logo, shown) << "the old logo stays until the new one is decoded";
}

TEST(SettingsKeys, CancelledLogoDialogChangesNothing) {
    TabFixture fx(SettingsTab::Logo);
    // A path that differs from the default, so a cancelled dialog that clears it would be noticed.
    fx->config.logo.path = "old.png";
    fx.press(Action::Activate{});  // next_image_choice is none: cancelled
    EXPECT_EQ(fx->config.logo.path, "old.png");
    EXPECT_FALSE(fx.saved());
    EXPECT_FALSE(fx.admin().settings_message);

    // The hook can be empty, and calling an empty std::function throws. The key handler has to
    // test for it first.
    fx->hooks.choose_image_file = nullptr;  // no dialog available at all
    fx.press(Action::Activate{});
    EXPECT_EQ(fx->config.logo.path, "old.png");
}

TEST(SettingsKeys, KeyboardLogoResetIsQuiet) {
    TabFixture fx(SettingsTab::Logo);
    fx->config.logo.path = "old.png";
    fx->update_outcome = UpdateCheckOutcome{UpdateCheckOutcome::UpToDate{}};
    fx->idle_screen.logo_load_attempted = true;
    fx.focus(0);
    fx.press(Action::Right{});
    test::LogCapture log(&logs::core);
    fx.press(Action::Activate{});
    EXPECT_EQ(log.lines(), std::vector<std::string>{}) << "no log line either";
    EXPECT_EQ(fx.effects.calls, Calls{"save"}) << "and no wait for the disk";
    EXPECT_EQ(fx->config.logo.path, "");
    EXPECT_EQ(fx.on_disk().logo.path, "");
    EXPECT_FALSE(fx->update_outcome);
    EXPECT_FALSE(fx->idle_screen.logo_load_attempted);
    EXPECT_FALSE(fx.admin().settings_message) << "no \"Logo updated\" for the keyboard reset";
}

TEST(SettingsKeys, EnterOnADisplayModeButtonAppliesItsPosition) {
    TabFixture fx(SettingsTab::Logo);
    fx.focus(1);
    const LogoDisplayMode expected[] = {LogoDisplayMode::Centered, LogoDisplayMode::Fit, LogoDisplayMode::Stretched,
                                        LogoDisplayMode::Tiled};
    test::LogCapture log(&logs::core);
    for (auto mode : expected) {
        fx.press(Action::Activate{});
        EXPECT_EQ(fx->config.logo.display_mode, mode);
        EXPECT_EQ(fx.on_disk().logo.display_mode, mode);
        fx.press(Action::Right{});
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{}) << "without the click's log line";
}

TEST(SettingsKeys, EnterOnTheFolderRowChoosesAVideoFolder) {
    TabFixture fx(SettingsTab::Videos, {"a.mp4"});
    const std::string start = fx->config.video_directory;
    const std::string other = fx.dir.path("other");
    std::filesystem::create_directories(other);
    // Empty files are enough, since the listing goes by name and nothing is opened.
    testing::write_file(other + "/x.mkv", "");
    testing::write_file(other + "/y.webm", "");

    fx.press(Action::Activate{});  // cancelled
    EXPECT_EQ(fx->config.video_directory, start);
    EXPECT_FALSE(fx.saved());

    fx.next_folder_choice = other;
    fx.press(Action::Activate{});
    // The dialog was opened twice, the cancelled time included, and both times in the folder then
    // in use.
    EXPECT_EQ(fx.folder_dialog_starts, (Names{start, start}));
    EXPECT_EQ(fx->config.video_directory, other);
    EXPECT_EQ(fx.on_disk().video_directory, other);
    // The list is read again from the new folder, so a.mp4 from the old one is gone.
    EXPECT_EQ(fx.admin().videos, (Names{"x.mkv", "y.webm"}));
    EXPECT_EQ(fx.admin().settings_message, "Video directory updated");
    EXPECT_EQ(fx.admin().focus_row, 0u);
}

TEST(SettingsKeys, EnterOnTheCountRowResetsAStoredOrderOnly) {
    TabFixture fx(SettingsTab::Videos, {"a.mp4", "b.mp4"});
    fx.focus(1);
    // Nothing would be reset here, and saving anyway would write a file without a change.
    fx.press(Action::Activate{});  // no stored order: no reset button, nothing to save
    EXPECT_FALSE(fx.saved());

    fx->config.playback.video_order = {"b.mp4", "a.mp4"};
    fx.press(Action::Activate{});
    // An empty order stands for the folder listing, so the reset clears the list instead of
    // storing the current names.
    EXPECT_TRUE(fx->config.playback.video_order.empty());
    ASSERT_TRUE(fx.saved());
    EXPECT_TRUE(fx.on_disk().playback.video_order.empty());

    // The videos start at row 2, so row 3 is the second entry.
    fx.focus(3);  // an entry row: Enter does nothing there
    fx->config.playback.video_order = {"b.mp4", "a.mp4"};
    fx.press(Action::Activate{});
    EXPECT_EQ(fx->config.playback.video_order, (Names{"b.mp4", "a.mp4"}));
}

// ---- the settings actions ----------------------------------------------------

// Every setting an action changes is stored and saved; where the keyboard's
// effect differs, its flag says how, and nothing else changes.
TEST(SettingsActions, EachStoresItsSettingAndSaves) {
    struct Case {
        Action action;
        std::function<void(Config&)> change;
        Calls calls;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {Action::SetLogoDisplayMode{LogoDisplayMode::Tiled},
         [](Config& c) { c.logo.display_mode = LogoDisplayMode::Tiled; },
         {"save"},
         {"info Setting logo display mode to: Tiled"}},
        {Action::SetLogoDisplayMode{LogoDisplayMode::Tiled, true},
         [](Config& c) { c.logo.display_mode = LogoDisplayMode::Tiled; },
         {"save"},
         {}},
        {Action::SetLogoOpacity{1.5f}, [](Config& c) { c.logo.opacity = 1.0f; }, {"save"}, {}},
        {Action::SetLogoOpacity{-0.5f}, [](Config& c) { c.logo.opacity = 0.0f; }, {"save"}, {}},
        {Action::SetScaleMode{ScaleMode::Native},
         [](Config& c) { c.playback.scale_mode = ScaleMode::Native; },
         {"save"},
         {}},
        {Action::SetEndBehavior{EndBehavior::PlayNextVideo},
         [](Config& c) { c.playback.end_behavior = EndBehavior::PlayNextVideo; },
         {"save"},
         {}},
        {Action::SetPlaybackCooldown{2500}, [](Config& c) { c.playback_cooldown_ms = 2500; }, {"save"}, {}},
        {Action::SetFullscreen{false}, [](Config& c) { c.fullscreen = false; }, {"save"}, {}},
        {Action::SetAdminCodeEnabled{false}, [](Config& c) { c.admin_code_enabled = false; }, {"save"}, {}},
        {Action::SetLoopPlaylist{true}, [](Config& c) { c.playback.loop_playlist = true; }, {"save"}, {}},
        {Action::SetFadeDuration{1500}, [](Config& c) { c.playback.fade_duration_ms = 1500; }, {"save"}, {}},
        {Action::ClearVideoOrder{}, [](Config& c) { c.playback.video_order.clear(); }, {"save"}, {}},
        {Action::SetLogoPath{"brand.png"},
         [](Config& c) { c.logo.path = "brand.png"; },
         {"save waiting"},
         {"info Setting logo path to: brand.png"}},
        {Action::SetLogoPath{"", true}, [](Config& c) { c.logo.path = ""; }, {"save"}, {}},
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row));
        TabFixture fx(SettingsTab::Logo);
        fx->config.logo.path = "old.png";
        fx->config.playback.video_order = {"b.mp4", "a.mp4"};
        Config expected = fx->config;
        c.change(expected);
        test::LogCapture log(&logs::core);

        fx.press(c.action);
        EXPECT_EQ(fx->config, expected);
        EXPECT_EQ(fx.effects.calls, c.calls);
        EXPECT_EQ(fx.effects.saved, std::vector<Config>{expected});
        EXPECT_EQ(log.messages(), c.log);
    }
}

// The logo path's two ways: a click (or a chosen file) says so and waits for
// the save; the keyboard's reset does neither. Both load the logo again and
// drop the stored update-check outcome.
TEST(SettingsActions, ALogoPathReloadsTheLogoAndOnlyAClickSaysSo) {
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "click");
        TabFixture fx(SettingsTab::Logo);
        fx->update_outcome = UpdateCheckOutcome{UpdateCheckOutcome::UpToDate{}};
        fx->idle_screen.logo_load_attempted = true;
        fx.press(Action::SetLogoPath{"", quiet});
        EXPECT_FALSE(fx->update_outcome);
        EXPECT_FALSE(fx->idle_screen.logo_load_attempted);
        EXPECT_EQ(fx.admin().settings_message, quiet ? std::nullopt : std::optional<std::string>("Logo updated"));
    }
}

TEST(SettingsActions, MockModeFromAClickRestartsTheReaderTheKeyboardsOnlyStoresIt) {
    for (const bool stored_only : {false, true}) {
        SCOPED_TRACE(stored_only ? "stored only" : "click");
        TabFixture fx(SettingsTab::Advanced);
        fx->tag_reader.on_key(Key::Num4, false, false, fx.clock);  // a partly typed tag
        fx.press(Action::SetMockMode{true, stored_only});
        EXPECT_TRUE(fx->config.mock_mode);
        EXPECT_EQ(fx.effects.calls, Calls{"save"});
        EXPECT_EQ(fx->tag_reader.mock(), !stored_only);
        EXPECT_EQ(fx->tag_reader.buffer(), stored_only ? "4" : "") << "a new reader starts empty";
        EXPECT_EQ(fx->key_logging, !stored_only);
    }
}

}  // namespace
}  // namespace tessivo
