// The settings tabs drawn headless: what clicks, checkboxes and slider drags
// on them report, and the texts they compose from values.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imgui_harness.h"
#include "ui/settings_tabs.h"
#include "ui/settings_texts.h"
#include "ui/settings_widgets.h"
#include "version/current_version.h"

namespace tessivo {
namespace {

using settings_ui::WidgetPlace;
using Names = std::vector<std::string>;

// One settings tab drawn in a full-window panel on the headless harness,
// with the places of its widgets for clicks and drags.
class TabHarness {
public:
    // The widget log must point at places_ before the first frame, or that frame's widgets would
    // not be recorded. The log is one setting shared by all harnesses, so the one constructed last
    // receives the places.
    TabHarness() {
        settings_ui::set_widget_log(&places_);
        frame();  // sizes the window to the display before anything is checked
    }
    // Runs before places_ is destroyed, so the log never points at a dead vector.
    ~TabHarness() { settings_ui::set_widget_log(nullptr); }
    TabHarness(const TabHarness&) = delete;
    TabHarness& operator=(const TabHarness&) = delete;

    // Tests write to these fields directly and each frame reads them again. Nothing here applies
    // the returned actions to config, so a test that needs the changed value must set it itself.
    Config config;
    AdminState admin;
    std::optional<UpdateCheckOutcome> outcome;
    PlatformHooks hooks;
    SettingsTab tab = SettingsTab::Videos;

    // Clearing places_ first makes it hold the widgets of this one frame. The actions that
    // draw_settings_tab adds come back as the result, and the default mouse is off screen.
    Actions frame(testing::Mouse mouse = {}) {
        Actions out;
        places_.clear();
        ui_.frame(
            [&] {
                // The frame's own window, made as big as the display, with a
                // child in it: ending a top-level window would stop the text log.
                ImGui::SetWindowPos(ImVec2(0, 0));
                ImGui::SetWindowSize(ImGui::GetIO().DisplaySize);
                // No size is given, so the child fills the window that was just stretched to the
                // display.
                ImGui::BeginChild("settings");
                const ScreenContext ctx{config, outcome, hooks};
                draw_settings_tab(tab, admin, ctx, out);
                ImGui::EndChild();
            },
            mouse);
        return out;
    }
    // Texts and colours of the last frame.
    const testing::ImGuiHarness& ui() const { return ui_; }

    // Widgets with this label in drawing order, as laid out by a plain frame.
    std::vector<WidgetPlace> find(const std::string& label) {
        // Both frames run with the mouse off screen, so a lookup also takes the pointer away from
        // wherever an earlier click left it.
        frame();
        frame();  // the second frame has settled sizes
        // The places are copied out, so they stay usable after later frames have cleared places_.
        std::vector<WidgetPlace> found;
        for (const auto& p : places_)
            if (p.label == label) found.push_back(p);
        return found;
    }

    // Hover, press and release on the nth widget with that label.
    Actions click(const std::string& label, size_t nth = 0) {
        // `nth` counts from 0 among widgets with the same label, in drawing order. The arrow
        // buttons of the playlist need it, since each entry has its own pair.
        const auto found = find(label);
        if (found.size() <= nth) {
            // A missing widget is a failure of its own. Otherwise a test that expects no actions
            // would pass on the empty result.
            ADD_FAILURE() << "no widget \"" << label << "\" #" << nth;
            return {};
        }
        const ImVec2 at = centre(found[nth]);
        Actions all;
        // A fourth frame after the release catches an action that arrives late or is reported
        // twice.
        for (bool down : {false, true, false, false}) append(all, frame({at, down}));
        return all;
    }

    // Press at `from` (a fraction of the widget's width), move to `to` in a
    // few steps, release.
    Actions drag(const std::string& label, float from, float to) {
        const auto found = find(label);
        if (found.empty()) {
            ADD_FAILURE() << "no widget \"" << label << "\"";
            return {};
        }
        const auto& p = found.front();
        // Maps a fraction of the width to a point at half height: for a widget from x 50 to 150,
        // 0.2 gives x 70.
        const auto at = [&](float f) { return ImVec2(p.min.x + (p.max.x - p.min.x) * f, (p.min.y + p.max.y) / 2); };
        Actions all;
        // Hovers before pressing, so that the press lands on a widget that already knows it is
        // under the pointer.
        append(all, frame({at(from), false}));
        constexpr int steps = 4;
        // Five frames with the button down, the first at `from` itself. A drag from 0.2 to 0.9
        // passes through 0.2, 0.375, 0.55, 0.725 and 0.9.
        for (int i = 0; i <= steps; ++i) append(all, frame({at(from + (to - from) * float(i) / steps), true}));
        // The release stays at `to`, so it does not move the value again, and the extra frame
        // shows whether anything is reported after it.
        append(all, frame({at(to), false}));
        append(all, frame({at(to), false}));
        return all;
    }

private:
    static ImVec2 centre(const WidgetPlace& p) { return ImVec2((p.min.x + p.max.x) / 2, (p.min.y + p.max.y) / 2); }
    static void append(Actions& to, const Actions& more) { to.insert(to.end(), more.begin(), more.end()); }

    testing::ImGuiHarness ui_;
    std::vector<WidgetPlace> places_;
};

// ---- texts -------------------------------------------------------------------

TEST(SettingsTexts, ComposedFromValues) {
    EXPECT_EQ(opacity_label(0.95f), "Opacity: 95%");
    EXPECT_EQ(opacity_label(1.0f), "Opacity: 100%");
    EXPECT_EQ(opacity_label(0.0f), "Opacity: 0%");
    EXPECT_EQ(opacity_label(0.79999995f), "Opacity: 79%");  // truncated, not rounded
    EXPECT_EQ(seconds_label("Fade Duration: ", 1500), "Fade Duration: 1.5s");
    EXPECT_EQ(seconds_label("Playback Cooldown: ", 2000), "Playback Cooldown: 2.0s");
    EXPECT_EQ(seconds_label("Playback Cooldown: ", 100), "Playback Cooldown: 0.1s");  // out of range, as read
    // The word is not adapted to the count, so one video reads "1 videos".
    EXPECT_EQ(video_count_label(1), "1 videos");
    EXPECT_EQ(video_count_label(3), "3 videos");
    // The index counts from 0 and the label from 1, padded to two digits: 0 gives " 1." and 11
    // gives "12.".
    EXPECT_EQ(playlist_position(0), " 1.");
    EXPECT_EQ(playlist_position(11), "12.");
}

// ---- what the tabs show --------------------------------------------------------

struct ShownCase {
    // `setup` changes the harness before the frame is drawn. Every text in `shown` must then
    // appear in that frame and none of those in `hidden`; `what` names the case in a failure
    // message.
    const char* what;
    SettingsTab tab;
    std::function<void(TabHarness&)> setup;
    Names shown;
    Names hidden;
};

TEST(SettingsTabTexts, ShowTheConfiguredValues) {
    const auto no_setup = [](TabHarness&) {};
    const ShownCase cases[] = {
        {"default logo path is a file name",
         SettingsTab::Logo,
         no_setup,
         {"Logo", "Logo Image", "./logo.png", "Browse...", "Reset", "Display Mode", "Opacity: 100%",
          "\u2190\u2192 Browse/Reset  \u2022  Enter: Activate  \u2022  \u2193 Next"},
         {"(using embedded default logo)"}},
        {"empty logo path, opacity row",
         SettingsTab::Logo,
         [](TabHarness& h) {
             h.config.logo.path = "";
             h.config.logo.opacity = 0.95f;
             h.admin.focus_row = 2;
         },
         {"(using embedded default logo)", "Opacity: 95%", "\u2190\u2192 Adjust opacity  \u2022  \u2191 Previous"},
         {}},
        {"listing in library order",
         SettingsTab::Videos,
         [](TabHarness& h) {
             h.config.video_directory = "/media/clips";
             h.admin.videos = {"a.mp4", "b.mp4", "c.mp4"};
             h.admin.focus_row = 1;
         },
         {"Video Directory", "/media/clips", "Playlist Order",
          "Videos play in this order when using 'Play Next Video' mode", "3 videos", " 1.", " 3.", "c.mp4",
          "Enter: Reset order  \u2022  \u2191\u2193 Navigate"},
         {"Reset to Alphabetical", "No video files found in the selected directory"}},
        {"empty folder",
         SettingsTab::Videos,
         [](TabHarness& h) { h.admin.focus_row = 4; },
         {"No video files found in the selected directory",
          "\u2191\u2193 Select video  \u2022  Use \u25B2\u25BC buttons to reorder"},
         {"0 videos"}},
        {"fade rows",
         SettingsTab::Playback,
         [](TabHarness& h) {
             h.config.playback.fade_duration_ms = 1500;
             h.config.playback_cooldown_ms = 2000;
             h.admin.focus_row = 2;
         },
         {"Playback", "Video Scale Mode", "When Video Ends", "Fade Duration: 1.5s", "Playback Cooldown: 2.0s",
          "\u2190\u2192 Adjust duration  \u2022  \u2191\u2193 Navigate"},
         {"Loop playlist"}},
        {"play next rows",
         SettingsTab::Playback,
         [](TabHarness& h) {
             h.config.playback.end_behavior = EndBehavior::PlayNextVideo;
             h.admin.focus_row = 2;
         },
         {"Loop playlist (restart from first video)", "Enter/Space: Toggle  \u2022  \u2191\u2193 Navigate"},
         {"Fade Duration"}},
        {"hold frame rows",
         SettingsTab::Playback,
         [](TabHarness& h) {
             h.config.playback.end_behavior = EndBehavior::HoldLastFrame;
             h.config.playback_cooldown_ms = 100;  // out of range in the file: shown as read
             h.admin.focus_row = 2;
         },
         {"Playback Cooldown: 0.1s", "\u2190\u2192 Adjust cooldown  \u2022  \u2191 Previous"},
         {"Fade Duration", "Loop playlist"}},
        {"advanced",
         SettingsTab::Advanced,
         no_setup,
         {"Advanced", "Runtime Options", "Mock Mode", "Test without RFID hardware", "Fullscreen on Startup",
          "Launch in fullscreen mode", "Enable Admin Access", "Allow Ctrl+Shift+A to open settings",
          "System Information", "Version:", "v" + std::string(CURRENT_VERSION), "Config:", "config.json", "Mappings:",
          "mapping.json", "\u2191\u2193 Navigate  \u2022  Enter/Space: Toggle  \u2022  \u2190 Back to tabs"},
         {}},
    };
    for (const auto& c : cases) {
        TabHarness h;
        h.tab = c.tab;
        c.setup(h);
        h.frame();
        for (const auto& text : c.shown) EXPECT_TRUE(h.ui().shows(text)) << c.what << ": " << text;
        for (const auto& text : c.hidden) EXPECT_FALSE(h.ui().shows(text)) << c.what << ": " << text;
    }
}

TEST(SettingsTabTexts, NothingIsHighlightedWhenTheFocusRowNoLongerExists) {
    struct Case {
        SettingsTab tab;
        EndBehavior behavior;
        uint32_t row;
        bool highlighted;
    };
    // Holding the last frame leaves the rows 0 to 2, with the cooldown as the last. On the Videos
    // tab rows 0 and 1 are the two buttons and the entries start at 2, so two videos end at row 3.
    const Case cases[] = {
        {SettingsTab::Playback, EndBehavior::HoldLastFrame, 2, true},
        {SettingsTab::Playback, EndBehavior::HoldLastFrame, 3, false},  // "Hold Frame" clicked on row 3
        {SettingsTab::Videos, EndBehavior::FadeToLogo, 3, true},
        {SettingsTab::Videos, EndBehavior::FadeToLogo, 4, false},  // past the last entry
    };
    for (const auto& c : cases) {
        TabHarness h;
        h.tab = c.tab;
        h.admin.videos = {"a.mp4", "b.mp4"};
        h.config.playback.end_behavior = c.behavior;
        h.admin.focus_row = c.row;
        h.frame();
        // The tab bar uses this colour too, but it is not drawn by this harness, so here it can
        // come just from the focused row.
        EXPECT_EQ(h.ui().drew_color(255, 220, 100), c.highlighted) << tab_name(c.tab) << " row " << c.row;
    }
}

// ---- Logo tab ------------------------------------------------------------------

struct LogoTab : TabHarness {
    // The base constructor has already drawn its first frame with the Videos tab. That does no
    // harm, since find() draws the chosen tab again before it looks anything up.
    LogoTab() { tab = SettingsTab::Logo; }
};

TEST(LogoTabMouse, BrowseAppliesTheChosenFileAndCancelGivesNothing) {
    LogoTab h;
    std::optional<std::string> choice = "/pics/brand.png";
    int opened = 0;
    // The hook captures `choice` by reference, so changing the variable changes the answer of the
    // next dialog; an empty optional means cancelled.
    h.hooks.choose_image_file = [&] {
        ++opened;
        return choice;
    };
    EXPECT_EQ(h.click("Browse..."), (Actions{Action::SetLogoPath{"/pics/brand.png"}}));
    choice.reset();
    EXPECT_TRUE(h.click("Browse...").empty());
    // One dialog for each click, although a click takes several frames.
    EXPECT_EQ(opened, 2);
    // An unset hook must be tolerated. The button is still drawn, or click() would report it as
    // not found.
    h.hooks.choose_image_file = nullptr;
    EXPECT_TRUE(h.click("Browse...").empty());
}

TEST(LogoTabMouse, ResetAndDisplayModeButtons) {
    LogoTab h;
    // An empty path is how the reset is expressed; the tab then shows the embedded default logo.
    EXPECT_EQ(h.click("Reset"), (Actions{Action::SetLogoPath{""}}));
    const std::pair<const char*, LogoDisplayMode> buttons[] = {
        {"Centered", LogoDisplayMode::Centered},
        {"Fit", LogoDisplayMode::Fit},
        {"Stretched", LogoDisplayMode::Stretched},
        {"Tiled", LogoDisplayMode::Tiled},
    };
    for (const auto& [label, mode] : buttons)
        EXPECT_EQ(h.click(label), (Actions{Action::SetLogoDisplayMode{mode}})) << label;
}

TEST(LogoTabMouse, DraggingTheOpacitySliderReportsEveryChange) {
    LogoTab h;
    h.config.logo.opacity = 0.5f;
    const Actions actions = h.drag("opacity", 0.2f, 0.9f);
    ASSERT_GE(actions.size(), 2u);
    // Starts below the range, so that a first value of 0.0 also counts as rising.
    float last = -1.0f;
    for (const auto& a : actions) {
        const auto* set = std::get_if<Action::SetLogoOpacity>(&a);
        ASSERT_NE(set, nullptr);
        EXPECT_GT(set->opacity, last);  // one action per frame the value moved
        EXPECT_GE(set->opacity, 0.0f);
        EXPECT_LE(set->opacity, 1.0f);
        last = set->opacity;
    }
    // The grab has a width of its own, so the value need not equal the pointer's 0.9 exactly, and
    // the check leaves room for that.
    EXPECT_GT(last, 0.8f);
    EXPECT_TRUE(h.frame().empty()) << "no drag, no action";
}

// ---- Videos tab ------------------------------------------------------------------

struct VideosTab : TabHarness {
    explicit VideosTab(const Names& videos = {"a.mp4", "b.mp4", "c.mp4"}) {
        tab = SettingsTab::Videos;
        admin.videos = videos;
        config.video_directory = "/media/videos";
    }
};

TEST(VideosTabMouse, BrowseStartsAtTheFolderAndAppliesTheChoice) {
    VideosTab h;
    Names starts;
    std::optional<std::string> choice = "/media/other";
    h.hooks.choose_folder = [&](const std::string& start) {
        starts.push_back(start);
        return choice;
    };
    EXPECT_EQ(h.click("Browse..."), (Actions{Action::SetVideoDirectory{"/media/other"}}));
    choice.reset();
    EXPECT_TRUE(h.click("Browse...").empty());
    // The harness does not apply SetVideoDirectory, so the second dialog starts in the configured
    // folder again and not in the one chosen before.
    EXPECT_EQ(starts, (Names{"/media/videos", "/media/videos"}));
}

TEST(VideosTabMouse, ArrowsMoveTheShownEntryAndAreDisabledAtTheEnds) {
    VideosTab h;
    // A disabled arrow is still in the widget log, so the click finds it and the empty result
    // comes from the button itself.
    EXPECT_TRUE(h.click("\u25B2", 0).empty()) << "first entry cannot move up";
    EXPECT_EQ(h.click("\u25BC", 0), (Actions{Action::MoveVideoDown{"a.mp4"}}));
    EXPECT_EQ(h.click("\u25B2", 2), (Actions{Action::MoveVideoUp{"c.mp4"}}));
    EXPECT_TRUE(h.click("\u25BC", 2).empty()) << "last entry cannot move down";

    // Entries follow the shown playlist: (c, x, a) stored, b unordered.
    h.config.playback.video_order = {"c.mp4", "x.mp4", "a.mp4"};
    // x.mp4 is not among the videos and is skipped, and b.mp4 follows after the ordered names. The
    // shown list is c, a, b, so index 1 is a.mp4 and index 2 is b.mp4, the latter movable although
    // the stored order does not name it.
    EXPECT_EQ(h.click("\u25B2", 1), (Actions{Action::MoveVideoUp{"a.mp4"}}));
    EXPECT_EQ(h.click("\u25BC", 1), (Actions{Action::MoveVideoDown{"a.mp4"}}));
    EXPECT_EQ(h.click("\u25B2", 2), (Actions{Action::MoveVideoUp{"b.mp4"}}));
}

TEST(VideosTabMouse, ResetButtonOnlyWhileAnOrderIsStored) {
    VideosTab h;
    EXPECT_TRUE(h.find("Reset to Alphabetical").empty());
    // Any stored order is enough to bring up the button, which find() above showed to be absent
    // without one.
    h.config.playback.video_order = {"b.mp4", "a.mp4"};
    EXPECT_EQ(h.click("Reset to Alphabetical"), (Actions{Action::ClearVideoOrder{}}));
}

TEST(VideosTabLayout, TheSeparatorTakesItsSixPoints) {
    VideosTab h;
    h.config.playback.video_order = {"a.mp4"};     // shows the reset button on row 1
    ImGui::GetStyle().ItemSpacing = ImVec2(0, 0);  // as on the admin panel: every gap is explicit
    // Keeps a copy of the place, because the next find() clears the log. at(0) throws when the
    // button is missing, which fails the test.
    const auto browse = h.find("Browse...").at(0);
    // The sum below is 100 points, measured from the bottom of one button to the top of the other.
    const auto reset = h.find("Reset to Alphabetical").at(0);
    // 24, the separator, 16, "Playlist Order" (16) and 8, the line below it (14) and 16.
    EXPECT_FLOAT_EQ(reset.min.y - browse.max.y, 24 + 6 + 16 + 16 + 8 + 14 + 16);
}

TEST(VideosTabLayout, TheCountRowIsAsHighAsItsTextOrItsButton) {
    struct Case {
        const char* what;
        Names order;
        float row;  // the reset button: label 14 and ImGui's default frame padding of 3
    };
    for (const Case& c : {Case{"no order stored: the count alone", {}, 14.0f},
                          Case{"an order stored: the reset button", {"a.mp4"}, 14.0f + 2 * 3}}) {
        SCOPED_TRACE(c.what);
        VideosTab h;
        ImGui::GetStyle().ItemSpacing = ImVec2(0, 0);
        h.config.playback.video_order = c.order;
        const auto browse = h.find("Browse...").at(0);
        const auto first_arrow = h.find("\u25B2").at(0);
        // 100 from the folder row to the count row (see above), the row, 5, the entry's top margin.
        EXPECT_FLOAT_EQ(first_arrow.min.y - browse.max.y, 100 + c.row + 5 + 6);
    }
}

TEST(VideosTabMouse, OneVideoHasBothArrowsDisabledAndNoVideosNoEntries) {
    // The single entry is the first and the last at once, so both limits apply to it.
    VideosTab one({"only.mp4"});
    EXPECT_TRUE(one.click("\u25B2").empty());
    EXPECT_TRUE(one.click("\u25BC").empty());
    // Constructing this harness points the widget log at its own places_, so lookups on `one` must
    // come before it.
    VideosTab none(Names{});
    none.config.playback.video_order = {"gone.mp4"};
    EXPECT_TRUE(none.find("\u25B2").empty());
    // An order is stored, but with no videos to arrange the button stays hidden.
    EXPECT_TRUE(none.find("Reset to Alphabetical").empty());
}

// ---- Playback tab ------------------------------------------------------------------

struct PlaybackTab : TabHarness {
    // The end behaviour decides which rows exist, so tests pass it in before the first lookup.
    explicit PlaybackTab(EndBehavior behavior = EndBehavior::FadeToLogo) {
        tab = SettingsTab::Playback;
        config.playback.end_behavior = behavior;
    }
};

TEST(PlaybackTabMouse, ChoiceButtonsApplyTheirValue) {
    PlaybackTab h;
    const std::pair<const char*, ScaleMode> scales[] = {{"Fit", ScaleMode::Fit},
                                                        {"Fill", ScaleMode::Fill},
                                                        {"Stretch", ScaleMode::Stretch},
                                                        {"Native", ScaleMode::Native}};
    for (const auto& [label, mode] : scales) EXPECT_EQ(h.click(label), (Actions{Action::SetScaleMode{mode}})) << label;
    const std::pair<const char*, EndBehavior> ends[] = {{"Fade to Logo", EndBehavior::FadeToLogo},
                                                        {"Fade to Black", EndBehavior::FadeToBlack},
                                                        {"Play Next", EndBehavior::PlayNextVideo},
                                                        {"Hold Frame", EndBehavior::HoldLastFrame}};
    // The config stays at FadeToLogo throughout, so the first click shows that the value already
    // selected is reported as well.
    for (const auto& [label, behavior] : ends)
        EXPECT_EQ(h.click(label), (Actions{Action::SetEndBehavior{behavior}})) << label;
}

TEST(PlaybackTabMouse, RowsTwoAndThreeFollowTheEndBehavior) {
    struct Case {
        EndBehavior behavior;
        bool fade, loop;
    };
    const Case cases[] = {
        {EndBehavior::FadeToLogo, true, false},
        {EndBehavior::FadeToBlack, true, false},
        {EndBehavior::PlayNextVideo, false, true},
        {EndBehavior::HoldLastFrame, false, false},
    };
    for (const auto& c : cases) {
        PlaybackTab h(c.behavior);
        // ImGui does not display what follows "##", so the sliders are looked up by these labels
        // while their visible captions are separate texts.
        EXPECT_EQ(h.find("##fade").size(), c.fade ? 1u : 0u);
        EXPECT_EQ(h.find("Loop playlist (restart from first video)").size(), c.loop ? 1u : 0u);
        // The cooldown belongs to every behaviour; what changes is its row, 3 below a fade slider
        // or checkbox and 2 without one.
        EXPECT_EQ(h.find("##cooldown").size(), 1u);
    }
}

TEST(PlaybackTabMouse, LoopCheckboxReportsTheNewState) {
    PlaybackTab h(EndBehavior::PlayNextVideo);
    EXPECT_EQ(h.click("Loop playlist (restart from first video)"), (Actions{Action::SetLoopPlaylist{true}}));
    // Set by hand, since the click above just returned the action. The checkbox reports the
    // opposite of what config holds, so the same click now gives false.
    h.config.playback.loop_playlist = true;
    EXPECT_EQ(h.click("Loop playlist (restart from first video)"), (Actions{Action::SetLoopPlaylist{false}}));
}

TEST(PlaybackTabMouse, SliderDragsReportWholeMillisecondsInRange) {
    PlaybackTab h;
    // `kind` serves just to name the action type expected from the drag; its value is not used. An
    // ASSERT in here leaves the lambda and not the whole test, so the second slider is still
    // checked.
    const auto check = [](const Actions& actions, auto kind) {
        using Kind = decltype(kind);
        ASSERT_GE(actions.size(), 2u);
        uint64_t last = 0;
        for (const auto& a : actions) {
            const auto* set = std::get_if<Kind>(&a);
            ASSERT_NE(set, nullptr);
            EXPECT_GE(set->ms, 500u);
            EXPECT_LE(set->ms, 5000u);
            // Equal neighbours are accepted here, unlike in the opacity test, but the value may
            // not fall while the pointer moves right.
            EXPECT_GE(set->ms, last);
            last = set->ms;
        }
        // On a linear scale 0.95 of the way from 500 to 5000 is 4775, so 4000 leaves a margin for
        // the width of the grab.
        EXPECT_GT(last, 4000u);
    };
    // Both sliders are on the tab because the default behaviour of PlaybackTab is FadeToLogo.
    check(h.drag("##fade", 0.1f, 0.95f), Action::SetFadeDuration{});
    check(h.drag("##cooldown", 0.1f, 0.95f), Action::SetPlaybackCooldown{});
}

// ---- the three sliders stay sliders ------------------------------------------------

// Whether a text field has the keyboard: what a slider turns into when it
// accepts typed input.
bool text_field_active() {
    const ImGuiContext& g = *GImGui;
    // An idle context has 0 in all these IDs, so without the first test 0 would equal 0 and every
    // idle frame would count as typing. TempInputId covers a slider turned into a field,
    // InputTextState an ordinary text field.
    return g.ActiveId != 0 && (g.TempInputId == g.ActiveId || g.InputTextState.ID == g.ActiveId);
}

// A frame per typed character, then Enter pressed and released, as a reader
// types a tag. ImGui 1.86 reads keys through its key map, which the harness
// leaves empty: map Tab and Enter here.
constexpr int TAB_INDEX = 300, ENTER_INDEX = 301;
// The key map belongs to the ImGui context, so this has to be called again for each new harness.
void map_keys() {
    ImGui::GetIO().KeyMap[ImGuiKey_Tab] = TAB_INDEX;
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = ENTER_INDEX;
}
Actions press(TabHarness& h, int index) {
    // KeysDown keeps its value between frames. The key has to be cleared and a second frame drawn,
    // or ImGui would see it held and a later press would not count as new.
    ImGui::GetIO().KeysDown[index] = true;
    Actions out = h.frame();
    ImGui::GetIO().KeysDown[index] = false;
    const Actions after = h.frame();
    out.insert(out.end(), after.begin(), after.end());
    return out;
}
Actions type_tag(TabHarness& h) {
    Actions out;
    for (char c : std::string("0004567890")) {
        // ImGui empties its character queue at the end of each frame, so every digit is offered to
        // the widgets in exactly one frame.
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
        const Actions one = h.frame();
        out.insert(out.end(), one.begin(), one.end());
        EXPECT_FALSE(text_field_active()) << "typing " << c;
    }
    // Enter could activate a focused widget or confirm a field, so its actions are returned along
    // with those of the digits.
    const Actions enter = press(h, ENTER_INDEX);
    out.insert(out.end(), enter.begin(), enter.end());
    return out;
}

// Every value the actions carry lies in its slider's range.
void expect_in_range(const Actions& actions) {
    // The opacity must lie in 0 to 1 and both durations in 500 to 5000 ms. An empty list passes,
    // so callers that need an action must check for it themselves.
    for (const auto& a : actions) {
        if (const auto* o = std::get_if<Action::SetLogoOpacity>(&a)) {
            EXPECT_GE(o->opacity, 0.0f);
            EXPECT_LE(o->opacity, 1.0f);
        } else if (const auto* f = std::get_if<Action::SetFadeDuration>(&a)) {
            EXPECT_GE(f->ms, 500u);
            EXPECT_LE(f->ms, 5000u);
        } else if (const auto* c = std::get_if<Action::SetPlaybackCooldown>(&a)) {
            EXPECT_GE(c->ms, 500u);
            EXPECT_LE(c->ms, 5000u);
        } else {
            ADD_FAILURE() << "not a slider's action";
        }
    }
}

struct SliderCase {
    SettingsTab tab;
    const char* label;
};
// The labels are those in the widget log. A new slider on a settings tab needs an entry here to be
// covered by the Ctrl+click test.
const SliderCase SLIDERS[] = {
    {SettingsTab::Logo, "opacity"},
    {SettingsTab::Playback, "##fade"},
    {SettingsTab::Playback, "##cooldown"},
};

// Ctrl+click is ImGui's own gesture for typing a value into a slider. On these screens a tag
// reader types digits as a keyboard would, and a field left open would take them as a value.
TEST(Sliders, CtrlClickLeavesASliderThatTakesNoTypedText) {
    for (const auto& [tab, label] : SLIDERS) {
        SCOPED_TRACE(label);
        TabHarness h;
        h.tab = tab;
        map_keys();
        const auto place = h.find(label).at(0);
        const ImVec2 at((place.min.x + place.max.x) / 2, (place.min.y + place.max.y) / 2);
        // Held through hover, press and release, then let go so that the typing below is plain
        // input.
        ImGui::GetIO().KeyCtrl = true;
        Actions clicked;
        for (bool down : {false, true, false}) {
            const Actions one = h.frame({at, down});
            clicked.insert(clicked.end(), one.begin(), one.end());
            EXPECT_FALSE(text_field_active());
        }
        ImGui::GetIO().KeyCtrl = false;
        expect_in_range(clicked);  // a click sets the value under the pointer, as without Ctrl
        EXPECT_EQ(h.find(label).size(), 1u) << "still drawn as the slider";
        // find() has moved the pointer away, so any action now could come just from the typed
        // digits or Enter.
        EXPECT_TRUE(type_tag(h).empty());
        EXPECT_FALSE(text_field_active());
    }
}

// ImGui moves the keyboard focus to the next widget on Tab, and a slider reached that way can open
// as a text field. The click comes first because it gives the window the focus that Tab needs.
TEST(Sliders, TabAfterAClickInTheTabFocusesNoTextField) {
    for (const auto tab : {SettingsTab::Logo, SettingsTab::Playback}) {
        TabHarness h;
        h.tab = tab;
        map_keys();
        // The Playback tab has no such widget; the result is ignored, and the two frames drawn by
        // find() are all that matters.
        h.find("opacity");  // settles the layout
        // A click on an empty part of the tab, then Tab, and Tab again.
        for (bool down : {false, true, false}) h.frame({ImVec2(1500, 900), down});
        EXPECT_TRUE(press(h, TAB_INDEX).empty());
        EXPECT_FALSE(text_field_active());
        // The second press checks the step from one widget to the next, after the first has
        // entered the tab.
        EXPECT_TRUE(press(h, TAB_INDEX).empty());
        EXPECT_FALSE(text_field_active());
        EXPECT_TRUE(type_tag(h).empty());
    }
}

// ---- Advanced tab ------------------------------------------------------------------

TEST(AdvancedTabMouse, CheckboxesReportTheInvertedSetting) {
    TabHarness h;
    h.tab = SettingsTab::Advanced;
    // One setting starts off and two start on, so both directions are covered. The clicks do not
    // change config, so each expectation follows from these values alone.
    h.config.mock_mode = false;
    h.config.fullscreen = true;
    h.config.admin_code_enabled = true;
    EXPECT_EQ(h.click("Mock Mode"), (Actions{Action::SetMockMode{true}}));
    EXPECT_EQ(h.click("Fullscreen on Startup"), (Actions{Action::SetFullscreen{false}}));
    EXPECT_EQ(h.click("Enable Admin Access"), (Actions{Action::SetAdminCodeEnabled{false}}));
}

TEST(SettingsTabs, EveryTabDrawsInEveryFocusWithoutActions) {
    // Focus anywhere, even past the last row, draws and reports nothing by itself.
    TabHarness h;
    h.admin.videos = {"a.mp4", "b.mp4"};
    // The byte 0xFF is not valid in UTF-8; a path read from disk can contain such bytes and still
    // has to be drawn.
    h.config.logo.path = std::string("bad\xff.png");
    h.admin.focus_item = 3;
    for (auto tab : {SettingsTab::Videos, SettingsTab::Logo, SettingsTab::Playback, SettingsTab::Advanced}) {
        // FadeToBlack is left out because it has the same rows as FadeToLogo, as
        // RowsTwoAndThreeFollowTheEndBehavior shows.
        for (auto behavior : {EndBehavior::FadeToLogo, EndBehavior::PlayNextVideo, EndBehavior::HoldLastFrame}) {
            // Row 9 is past the end on the Videos tab, whose two entries finish at row 3. One
            // harness draws all 60 combinations, so state left by one tab also meets the next.
            for (uint32_t row : {0u, 1u, 2u, 3u, 9u}) {
                h.tab = tab;
                h.config.playback.end_behavior = behavior;
                h.admin.focus_row = row;
                EXPECT_TRUE(h.frame().empty()) << tab_name(tab) << " row " << row;
            }
        }
    }
}

}  // namespace
}  // namespace tessivo
