// Keyboard rules inside the settings tabs, and the pure helpers they share
// with the drawing (row layout, value steps, the shown playlist).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "app/apply_action.h"
#include "app/settings_rows.h"
#include "app/shown_playlist.h"
#include "app_fixture.h"

namespace tessivo {
namespace {

using testing::AppFixture;
using Names = std::vector<std::string>;

int percent(float opacity) { return static_cast<int>(opacity * 100.0f); }

// ---- pure helpers ---------------------------------------------------------

TEST(OpacityStep, ClampsAndAccumulatesInFloat) {
    EXPECT_EQ(step_opacity(1.0f, +1), 1.0f);
    EXPECT_EQ(step_opacity(0.0f, -1), 0.0f);

    float o = 1.0f;
    for (int i = 0; i < 4; ++i) o = step_opacity(o, -1);
    EXPECT_EQ(percent(o), 79);  // just below 0.8 after four float steps
    for (int i = 4; i < 20; ++i) o = step_opacity(o, -1);
    EXPECT_EQ(o, 0.0f);  // the last step overshoots and is clamped
}

TEST(MillisStep, StepsAndClampsInto500To5000) {
    constexpr uint64_t max = std::numeric_limits<uint64_t>::max();
    constexpr uint64_t int64_max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    struct Case {
        uint64_t from;
        int direction;
        uint64_t expected;
    };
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
    EXPECT_EQ(last_settings_row(SettingsTab::Videos, 0, EndBehavior::FadeToLogo), 1u);
    EXPECT_EQ(last_settings_row(SettingsTab::Videos, 3, EndBehavior::FadeToLogo), 4u);
    EXPECT_EQ(last_settings_row(SettingsTab::Logo, 3, EndBehavior::FadeToLogo), 2u);
    EXPECT_EQ(last_settings_row(SettingsTab::Advanced, 3, EndBehavior::FadeToLogo), 2u);
    for (auto b : {EndBehavior::FadeToLogo, EndBehavior::FadeToBlack, EndBehavior::PlayNextVideo})
        EXPECT_EQ(last_settings_row(SettingsTab::Playback, 0, b), 3u);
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
    for (const auto& c : cases) {
        EXPECT_EQ(playback_row(c.behavior, 0), R::ScaleMode);
        EXPECT_EQ(playback_row(c.behavior, 1), R::EndBehavior);
        EXPECT_EQ(playback_row(c.behavior, 2), c.row2);
        EXPECT_EQ(playback_row(c.behavior, 3), c.row3);
        EXPECT_EQ(playback_row(c.behavior, 4), R::None);
    }
}

TEST(ShownPlaylist, StoredOrderThenTheRestOfTheListing) {
    struct Case {
        const char* what;
        Names order, videos, expected;
    };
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
        std::filesystem::remove(dir.path("config.json"));
    }
    void press(const Action& a, int times = 1) {
        for (int i = 0; i < times; ++i) apply_action(*app, a);
    }
    void focus(uint32_t row, uint32_t item = 0) {
        admin().focus_row = row;
        admin().focus_item = item;
    }
    bool saved() const {
        app->config_saver->flush();
        return std::filesystem::exists(dir.path("config.json"));
    }
    Config on_disk() const {
        app->config_saver->flush();
        auto loaded = Config::load(dir.path("config.json"));
        EXPECT_TRUE(loaded.ok());
        return loaded.ok() ? loaded.value() : Config{};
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
        fx.focus(0, 2);
        fx.press(Action::RowDown{});
        EXPECT_EQ(fx.admin().focus_item, 0u);
        fx.press(Action::RowDown{}, 10);
        EXPECT_EQ(fx.admin().focus_row, c.last) << tab_name(c.tab);
        fx.admin().focus_item = 1;
        fx.press(Action::RowDown{});
        EXPECT_EQ(fx.admin().focus_row, c.last);
        EXPECT_EQ(fx.admin().focus_item, 1u) << "Down at the last row changes nothing";
        EXPECT_FALSE(fx.saved());
    }
}

TEST(SettingsKeys, DownDoesNothingWhenTheFocusLiesPastTheLastRow) {
    TabFixture fx(SettingsTab::Videos, {"a.mp4"});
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
    const Case cases[] = {
        {SettingsTab::Logo, 0, 1},
        {SettingsTab::Logo, 1, 3},
        {SettingsTab::Playback, 0, 3},
        {SettingsTab::Playback, 1, 3},
    };
    for (const auto& c : cases) {
        TabFixture fx(c.tab);
        fx.focus(c.row);
        fx.press(Action::Right{}, 6);
        EXPECT_EQ(fx.admin().focus_item, c.last_item) << tab_name(c.tab) << " row " << c.row;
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
        fx.focus(2);
        fx.press(Action::Right{});
        EXPECT_EQ(fx.admin().focus_row, 2u);
        EXPECT_FALSE(fx.admin().on_tab_bar);
        fx.press(Action::Left{});
        EXPECT_TRUE(fx.at_tab_bar()) << tab_name(tab);
        EXPECT_EQ(fx.admin().screen, screen_of(tab));
        EXPECT_FALSE(fx.saved());
    }
}

TEST(SettingsKeys, OpacityStepsAreSavedEvenAtTheLimit) {
    TabFixture fx(SettingsTab::Logo);
    fx->config.logo.opacity = 1.0f;
    fx.focus(2);
    fx.press(Action::Right{});
    EXPECT_EQ(fx->config.logo.opacity, 1.0f);
    ASSERT_TRUE(fx.saved());

    fx.press(Action::Left{}, 4);
    EXPECT_EQ(percent(fx->config.logo.opacity), 79);
    EXPECT_EQ(fx.on_disk().logo.opacity, fx->config.logo.opacity);
    fx.press(Action::Left{}, 16);
    EXPECT_EQ(fx->config.logo.opacity, 0.0f);
    EXPECT_EQ(fx.on_disk().logo.opacity, 0.0f);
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
        cfg.playback.fade_duration_ms = 5000;
        cfg.playback_cooldown_ms = 1000;
        const std::string what = std::string(label(c.behavior)) + " row " + std::to_string(c.row);
        fx.focus(c.row);

        fx.press(Action::Right{});
        fx.press(Action::Activate{});  // nothing on a slider; on the loop row it toggles
        if (c.field == Field::None) {
            EXPECT_EQ(cfg.playback.fade_duration_ms, 5000u) << what;
            EXPECT_EQ(cfg.playback_cooldown_ms, 1000u) << what;
            fx.press(Action::Left{});
            EXPECT_TRUE(fx.at_tab_bar()) << what;
            continue;
        }
        if (c.field == Field::Fade) {
            EXPECT_EQ(cfg.playback.fade_duration_ms, 5000u) << what;  // clamped, and still saved
            ASSERT_TRUE(fx.saved()) << what;
            fx.press(Action::Left{}, 10);
            EXPECT_EQ(cfg.playback.fade_duration_ms, 500u) << what;
            EXPECT_EQ(fx.on_disk().playback.fade_duration_ms, 500u) << what;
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
    playback.scale_mode = ScaleMode::Native;
    fx.press(Action::Activate{});  // entering the tab focuses "Fit", not the current value
    EXPECT_EQ(playback.scale_mode, ScaleMode::Fit);
    EXPECT_EQ(fx.on_disk().playback.scale_mode, ScaleMode::Fit);

    fx.press(Action::Right{}, 2);
    fx.press(Action::Activate{});
    EXPECT_EQ(playback.scale_mode, ScaleMode::Stretch);

    fx.press(Action::RowDown{});
    fx.press(Action::Right{}, 2);
    fx.press(Action::Activate{});
    EXPECT_EQ(playback.end_behavior, EndBehavior::PlayNextVideo);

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
    const Config before = cfg;
    fx.focus(1);
    fx.press(Action::Activate{});
    EXPECT_EQ(cfg.fullscreen, !before.fullscreen);
    EXPECT_EQ(fx.on_disk().fullscreen, !before.fullscreen);
    fx.focus(2);
    fx.press(Action::Activate{});
    EXPECT_EQ(cfg.admin_code_enabled, !before.admin_code_enabled);
    EXPECT_EQ(fx.on_disk().admin_code_enabled, !before.admin_code_enabled);
    EXPECT_EQ(cfg.mock_mode, before.mock_mode);
}

TEST(SettingsKeys, KeyboardMockToggleOnlyChangesTheStoredValue) {
    TabFixture fx(SettingsTab::Advanced);
    fx->tag_reader.on_key(Key::Num4, false, false, fx.clock);  // a partly typed tag
    fx.press(Action::Activate{});
    EXPECT_TRUE(fx->config.mock_mode);
    EXPECT_TRUE(fx.on_disk().mock_mode);
    EXPECT_FALSE(fx->tag_reader.mock()) << "the running reader keeps its mode";
    EXPECT_EQ(fx->tag_reader.buffer(), "4") << "and is not replaced";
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
    fx->config.logo.path = "old.png";
    fx.press(Action::Activate{});  // next_image_choice is none: cancelled
    EXPECT_EQ(fx->config.logo.path, "old.png");
    EXPECT_FALSE(fx.saved());
    EXPECT_FALSE(fx.admin().settings_message);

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
    fx.press(Action::Activate{});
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
    for (auto mode : expected) {
        fx.press(Action::Activate{});
        EXPECT_EQ(fx->config.logo.display_mode, mode);
        EXPECT_EQ(fx.on_disk().logo.display_mode, mode);
        fx.press(Action::Right{});
    }
}

TEST(SettingsKeys, EnterOnTheFolderRowChoosesAVideoFolder) {
    TabFixture fx(SettingsTab::Videos, {"a.mp4"});
    const std::string start = fx->config.video_directory;
    const std::string other = fx.dir.path("other");
    std::filesystem::create_directories(other);
    testing::write_file(other + "/x.mkv", "");
    testing::write_file(other + "/y.webm", "");

    fx.press(Action::Activate{});  // cancelled
    EXPECT_EQ(fx->config.video_directory, start);
    EXPECT_FALSE(fx.saved());

    fx.next_folder_choice = other;
    fx.press(Action::Activate{});
    EXPECT_EQ(fx.folder_dialog_starts, (Names{start, start}));
    EXPECT_EQ(fx->config.video_directory, other);
    EXPECT_EQ(fx.on_disk().video_directory, other);
    EXPECT_EQ(fx.admin().videos, (Names{"x.mkv", "y.webm"}));
    EXPECT_EQ(fx.admin().settings_message, "Video directory updated");
    EXPECT_EQ(fx.admin().focus_row, 0u);
}

TEST(SettingsKeys, EnterOnTheCountRowResetsAStoredOrderOnly) {
    TabFixture fx(SettingsTab::Videos, {"a.mp4", "b.mp4"});
    fx.focus(1);
    fx.press(Action::Activate{});  // no stored order: no reset button, nothing to save
    EXPECT_FALSE(fx.saved());

    fx->config.playback.video_order = {"b.mp4", "a.mp4"};
    fx.press(Action::Activate{});
    EXPECT_TRUE(fx->config.playback.video_order.empty());
    ASSERT_TRUE(fx.saved());
    EXPECT_TRUE(fx.on_disk().playback.video_order.empty());

    fx.focus(3);  // an entry row: Enter does nothing there
    fx->config.playback.video_order = {"b.mp4", "a.mp4"};
    fx.press(Action::Activate{});
    EXPECT_EQ(fx->config.playback.video_order, (Names{"b.mp4", "a.mp4"}));
}

}  // namespace
}  // namespace tessivo
