// The admin screens drawn headless: what they show, the actions they return,
// and the update notice's link.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "common/logging.h"
#include "imgui_harness.h"
#include "ui/admin_screen.h"
#include "ui/admin_screen_parts.h"

namespace tessivo {
namespace {

using testing::ImGuiHarness;
using testing::Mouse;

// Each test gets a fresh fixture, so the ImGui context, the config and the recorded URLs do not
// carry over to the next test. Tests set the fields, then call draw or click, which hand them to
// draw_admin_screen through ctx().
struct ScreenFixture : ::testing::Test {
    ImGuiHarness ui;
    Config config;
    std::optional<UpdateCheckOutcome> outcome;
    PlatformHooks hooks;
    std::vector<std::string> opened;
    Status open_result;

    // The hook records the URL and returns open_result as it is at the time of the call, so a test
    // can choose failure by assigning open_result after construction. The lambda captures `this`,
    // so the hook must not outlive the fixture.
    ScreenFixture() {
        logs::init();
        hooks.open_url = [this](const std::string& url) {
            opened.push_back(url);
            return open_result;
        };
    }
    // Built again for every frame, so a test may change the outcome or the config between two
    // draws and the next frame gets the new values.
    ScreenContext ctx() const { return {config, outcome, hooks}; }

    // The harness callback returns nothing, so the actions leave through the captured `out`.
    // Without a mouse argument the pointer is far off screen and nothing is hovered.
    Actions draw(const AdminState& admin, Mouse mouse = {}) {
        Actions out;
        ui.frame([&] { out = draw_admin_screen(admin, ctx()); }, mouse);
        return out;
    }
    // The callback runs once for each of the click's three frames, so the actions are appended; a
    // plain assignment would keep just those of the release frame.
    Actions click(const AdminState& admin, ImVec2 at) {
        Actions all;
        ui.click(at, [&] {
            Actions out = draw_admin_screen(admin, ctx());
            all.insert(all.end(), out.begin(), out.end());
        });
        return all;
    }
    void with_update(const std::string& version, const std::string& url) {
        outcome = UpdateCheckOutcome{UpdateCheckOutcome::Available{UpdateInfo{version, url}}};
    }
};

// The screen field keeps its default, which the tests below rely on being Assign. `selected` is a
// zero-based index and is not checked against the list, so an empty list goes with index 0.
AdminState assign_screen(std::vector<std::string> videos, uint32_t selected = 0) {
    AdminState s;
    s.videos = std::move(videos);
    s.selected_video = selected;
    return s;
}

AdminState manage_screen(std::vector<std::pair<std::string, std::string>> pairs, uint32_t selected = 0) {
    AdminState s;
    s.screen = AdminScreen::Manage;
    s.mappings = std::move(pairs);
    s.selected_mapping = selected;
    return s;
}

// The open screen and the highlighted tab are independent fields, so a test can combine them
// freely, as EveryTabDrawsAtSmallWindowSizes does with Logo highlighted on every screen.
AdminState settings_screen(AdminScreen screen, bool on_tab_bar, SettingsTab highlighted) {
    AdminState s;
    s.screen = screen;
    s.on_tab_bar = on_tab_bar;
    s.highlighted_tab = highlighted;
    return s;
}

// ---- Assign -------------------------------------------------------------

TEST_F(ScreenFixture, AssignShowsTitleListAndSelection) {
    // Index 1 is b.mp4, so that row carries the marker and a.mp4 gets two spaces in its place.
    AdminState s = assign_screen({"a.mp4", "b.mp4"}, 1);
    s.message = "ERROR: Failed to save mapping";
    s.scanned_tag = "0004567890";
    EXPECT_TRUE(draw(s).empty());
    for (const char* t : {"Admin Mode - Assign", "Select a video, then scan a tag to assign it",
                          "Press TAB to switch to Manage mode  |  ESC to exit", "Scanned tag: 0004567890",
                          "Available Videos:", "  a.mp4", "▶ b.mp4",
                          "↑/↓ Navigate  |  Scan tag to assign  |  TAB Switch mode  |  ESC Exit"})
        EXPECT_TRUE(ui.shows(t)) << t << "\n" << ui.text();
    EXPECT_FALSE(ui.shows("▶ a.mp4"));
    EXPECT_TRUE(ui.drew_color(255, 255, 0));  // heading
    EXPECT_TRUE(ui.drew_color(0, 255, 0));    // every Assign message is green, errors too
    EXPECT_FALSE(ui.drew_color(255, 0, 0));
    EXPECT_TRUE(ui.drew_color(173, 216, 230));  // scanned tag
    EXPECT_TRUE(ui.drew_color(0, 100, 200));    // selected row
    EXPECT_TRUE(ui.drew_color(100, 100, 120));  // version label
}

TEST_F(ScreenFixture, AssignWithoutVideos) {
    draw(assign_screen({}));
    EXPECT_TRUE(ui.shows("No video files found in videos directory"));
    EXPECT_TRUE(ui.drew_color(255, 0, 0));
    // selected_video is 0 here although there is no row 0, and the fill of a selected row must not
    // appear.
    EXPECT_FALSE(ui.drew_color(0, 100, 200));
}

TEST_F(ScreenFixture, LongListsDrawWithoutFollowingTheSelection) {
    std::vector<std::string> videos;
    for (int i = 0; i < 40; ++i) videos.push_back("clip" + std::to_string(i) + ".mp4");
    draw(assign_screen(videos, 39));
    EXPECT_TRUE(ui.shows("  clip0.mp4"));
    // Ten rows fit in the 300-point area; the selection below is not scrolled to.
    EXPECT_TRUE(ui.shows("  clip9.mp4"));
    // Rows count from 0, so clip9 is the tenth row, and the selected clip39 lies thirty rows
    // further down.
    EXPECT_FALSE(ui.shows("▶ clip39.mp4"));
}

// ---- Manage ---------------------------------------------------------------

TEST_F(ScreenFixture, ManageShowsPairsAndCount) {
    AdminState s = manage_screen({{"0000000001", "a.mp4"}, {"0000000002", "b.mp4"}}, 0);
    EXPECT_TRUE(draw(s).empty());
    for (const char* t : {"Admin Mode - Manage", "View and delete existing tag mappings",
                          "Existing Mappings (2):", "X 0000000001  ->  a.mp4", "  0000000002  ->  b.mp4",
                          "↑/↓ Navigate  |  DELETE Remove mapping  |  TAB Switch mode  |  ESC Exit"})
        EXPECT_TRUE(ui.shows(t)) << t << "\n" << ui.text();
    EXPECT_TRUE(ui.drew_color(150, 50, 50));
}

TEST_F(ScreenFixture, ManageEmptyList) {
    draw(manage_screen({}));
    EXPECT_TRUE(ui.shows("Existing Mappings (0):")) << ui.text();
    EXPECT_TRUE(ui.shows("No tag mappings configured yet"));
    EXPECT_TRUE(ui.shows("Switch to Assign mode to create mappings"));
}

TEST(ManageMessageColor, ByCaseSensitivePrefix) {
    struct Case {
        const char* message;
        ImU32 color;
    };
    // The first three rows match a prefix. The others differ in case, lack the full prefix or are
    // empty, and all fall through to green, the same colour as SUCCESS.
    const Case cases[] = {
        {"DELETED: Tag 0000000001", IM_COL32(255, 150, 100, 255)},
        {"ERROR: disk full", IM_COL32(255, 0, 0, 255)},
        {"SUCCESS: 1 -> a.mp4", IM_COL32(0, 255, 0, 255)},
        {"error: lower case", IM_COL32(0, 255, 0, 255)},
        {"Deleted", IM_COL32(0, 255, 0, 255)},
        {"", IM_COL32(0, 255, 0, 255)},
    };
    // The conversion rounds each float channel back to 8 bits, so 150/255 compares as 150. It
    // needs no ImGui context, which is why this test builds no harness.
    for (const Case& c : cases)
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(manage_message_color(c.message)), c.color) << c.message;
}

// ---- Settings shell -------------------------------------------------------

TEST_F(ScreenFixture, SettingsTabBarShowsHighlightAndPrompt) {
    AdminState s = settings_screen(AdminScreen::SettingsPlayback, true, SettingsTab::Playback);
    s.settings_message = "Logo updated";
    EXPECT_TRUE(draw(s).empty());
    for (const char* t : {"Admin Mode - Settings", "Configure video, logo, playback, and system settings",
                          "Press TAB to switch modes  |  ESC to exit admin", "Logo updated", "Settings", "▸ Playback",
                          "   Videos", "   Logo", "   Advanced", "←→ Navigate  •  Enter Select  •  Esc Exit",
                          "Select a tab to view settings", "Press ENTER to open \"Playback\""})
        EXPECT_TRUE(ui.shows(t)) << t << "\n" << ui.text();
    // No tab is marked open while the tab bar has the focus.
    EXPECT_FALSE(ui.shows("●"));
    EXPECT_TRUE(ui.drew_color(50, 50, 70));
    EXPECT_TRUE(ui.drew_color(255, 220, 100));
    EXPECT_TRUE(ui.drew_color(30, 30, 45));
    // This blue belongs to an open tab, as the next test checks, so it must be absent while the
    // bar has the focus.
    EXPECT_FALSE(ui.drew_color(0, 120, 220));
}

TEST_F(ScreenFixture, SettingsOpenTabMarksItAndHidesPrompt) {
    const AdminState s = settings_screen(AdminScreen::SettingsVideos, false, SettingsTab::Videos);
    draw(s);
    EXPECT_TRUE(ui.shows("● Videos")) << ui.text();
    EXPECT_TRUE(ui.shows("Esc Back to tabs"));
    // The highlight marker goes with focus on the tab bar; an open tab has the dot instead.
    EXPECT_FALSE(ui.shows("▸"));
    EXPECT_FALSE(ui.shows("Select a tab to view settings"));
    EXPECT_TRUE(ui.drew_color(0, 120, 220));
}

TEST_F(ScreenFixture, EveryTabDrawsAtSmallWindowSizes) {
    // By AdminScreen: the four settings tabs, Assign, Manage.
    const char* titles[] = {"Admin Mode - Settings", "Admin Mode - Settings", "Admin Mode - Settings",
                            "Admin Mode - Settings", "Admin Mode - Assign",   "Admin Mode - Manage"};
    for (ImVec2 display : {ImVec2{1920, 1080}, ImVec2{800, 600}}) {
        // The harness sets the display size just once, in its constructor, so the value written
        // here holds for all frames until the next size.
        ImGui::GetIO().DisplaySize = display;
        // The screen number is cast to AdminScreen and also indexes `titles`, so a new enumerator
        // needs both a title and a higher bound.
        for (uint8_t screen = 0; screen <= 5; ++screen)
            for (bool bar : {true, false}) {
                // The harness fails the test for anything left open at the frame's end.
                draw(settings_screen(static_cast<AdminScreen>(screen), bar, SettingsTab::Logo));
                EXPECT_TRUE(ui.shows(titles[screen]))
                    << "screen " << int{screen} << " at " << display.x << "x" << display.y << ":\n"
                    << ui.text();
                const ImDrawData* data = ImGui::GetDrawData();
                ASSERT_NE(data, nullptr);
                // Logged text does not prove that something was painted, so the vertex count is
                // checked too.
                EXPECT_GT(data->TotalVtxCount, 0);
            }
    }
}

// EXPECT_NONFATAL_FAILURE catches what record_unbalanced reports and passes just when there is
// exactly one failure containing the given text. The second frame can run on the same harness
// because the recovery has closed the window left open by the first.
TEST(ImGuiHarnessChecks, AScreenThatLeavesAWindowOrIdOpenFailsItsTest) {
    ImGuiHarness ui;
    EXPECT_NONFATAL_FAILURE(ui.frame([] { ImGui::Begin("left open"); }), "missing End() for 'left open'");
    EXPECT_NONFATAL_FAILURE(ui.frame([] { ImGui::PushID("row"); }), "PopID");
}

TEST_F(ScreenFixture, ClickingATabButtonDoesNothing) {
    const AdminState s = settings_screen(AdminScreen::SettingsVideos, true, SettingsTab::Videos);
    // The "Logo" button: second of the tab buttons, below the title block.
    const ImVec2 logo_button{400, 188};
    // ImGui finds the hovered window from the layout of the frame before, so the first draw
    // creates the window and the second one can show the hover.
    draw(s, {logo_button, false});
    draw(s, {logo_button, false});
    // Without this check a moved button would let the test pass by clicking on empty space.
    ASSERT_TRUE(ui.drew_color(ImGui::GetColorU32(ImGuiCol_ButtonHovered))) << "the point misses the button";
    EXPECT_TRUE(click(s, logo_button).empty());
}

// ---- Version overlay --------------------------------------------------------

TEST_F(ScreenFixture, VersionLabelOnlyWithoutAnUpdate) {
    // No result yet, up to date and a failed check all have to look the same: no notice and
    // nothing to click.
    for (auto o :
         {std::optional<UpdateCheckOutcome>{}, std::optional{UpdateCheckOutcome{UpdateCheckOutcome::UpToDate{}}},
          std::optional{UpdateCheckOutcome{UpdateCheckOutcome::Failed{"Network error: x"}}}}) {
        outcome = o;
        // The same point opens the URL in the next test, where an update is available.
        click(assign_screen({"a.mp4"}), {1820, 35});
        EXPECT_FALSE(ui.drew_color(100, 200, 100));
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(ScreenFixture, UpdateNoticeHoverAndClickOpensTheUrl) {
    with_update("1.0.6", "https://example.test/download");
    const AdminState s = assign_screen({"a.mp4"});

    draw(s);
    EXPECT_TRUE(ui.drew_color(100, 200, 100));
    // The same green at alpha 40 is the hover fill. drew_color compares alpha as well, so the
    // opaque text does not count as a match.
    EXPECT_FALSE(ui.drew_color(100, 200, 100, 40));

    draw(s, {{1820, 35}, false});
    draw(s, {{1820, 35}, false});
    EXPECT_TRUE(ui.drew_color(100, 200, 100, 40));  // hover fill
    EXPECT_TRUE(ui.drew_color(150, 255, 150));      // brighter text
    // NewFrame resets the cursor, so this is the shape the last drawn frame asked for.
    EXPECT_EQ(ui.cursor(), ImGuiMouseCursor_Hand);

    // The link goes through hooks.open_url and not through an action, so the list is empty
    // although the URL is opened, and it is opened once for the three frames.
    EXPECT_TRUE(click(s, {1820, 35}).empty());
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.test/download"});
    // The notice stays; a second click opens the URL again.
    click(s, {1720, 44});
    // This point and the two below probe the edge of the clickable area: (1720, 44) still opens
    // the link, while (1715, 30) and (1900, 47) leave the count at 2.
    EXPECT_EQ(opened.size(), 2u);
    // Just outside the area nothing happens.
    click(s, {1715, 30});
    click(s, {1900, 47});
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ScreenFixture, UpdateNoticeWorksOnEveryScreenAndSurvivesAFailedOpen) {
    with_update("2.0", "https://example.test/v2");
    // The hook now reports an error for each call. A failure on one screen must not keep the
    // notice from working on the next.
    open_result = Error::make("xdg-open exited with status 3");
    for (AdminScreen screen : {AdminScreen::Assign, AdminScreen::Manage, AdminScreen::SettingsLogo}) {
        AdminState s;
        s.screen = screen;
        click(s, {1800, 35});
    }
    // One click on each of three screens, so three calls.
    EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
}  // namespace tessivo
