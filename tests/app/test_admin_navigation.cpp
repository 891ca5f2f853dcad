// Admin keyboard: key translation and the effect of each navigation action on
// AdminState, without the rest of the kiosk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/admin_navigation.h"

namespace tessivo {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds a state from the AdminState defaults with only the screen and focus set. On Assign and
// Manage the tab bar flag is set too, yet it means nothing there, which the Escape cases below
// rely on.
AdminState on_screen(AdminScreen screen, bool on_tab_bar = true) {
    AdminState s;
    s.screen = screen;
    s.on_tab_bar = on_tab_bar;
    return s;
}

// Time, modifiers and the repeat flag keep their defaults, so a test that needs one sets it on the
// returned press.
KeyPress press(Key k) {
    KeyPress p;
    p.key = k;
    return p;
}

// ---- Escape -------------------------------------------------------------

TEST(EscapeResponse, DependsOnScreenAndFocus) {
    // The helper leaves on_tab_bar true here, so the single ExitAdmin also shows that the screen
    // decides before the focus flag does.
    EXPECT_EQ(escape_response(on_screen(AdminScreen::Assign)), Actions{Action::ExitAdmin{}});
    EXPECT_EQ(escape_response(on_screen(AdminScreen::Manage)), Actions{Action::ExitAdmin{}});
    EXPECT_EQ(escape_response(on_screen(AdminScreen::SettingsPlayback, false)), Actions{Action::FocusTabBar{}});
    // Screens cycle in one direction only, so the way from a settings tab to Manage is two steps:
    // Settings to Assign, then Assign to Manage.
    const Actions twice{Action::SwitchScreen{}, Action::SwitchScreen{}};
    EXPECT_EQ(escape_response(on_screen(AdminScreen::SettingsLogo, true)), twice);
}

TEST(EscapeResponse, OnTabBarLeadsToManageWithMessageCleared) {
    AdminState s = on_screen(AdminScreen::SettingsAdvanced, true);
    s.message = "SUCCESS: 0000000001 -> a.mp4";
    // Each returned action is carried out by hand with switch_screen, because no action handler
    // runs in these tests. From SettingsAdvanced the first pass reaches Assign and the second
    // Manage; the message is cleared on the way.
    for (const Action& a : escape_response(s)) {
        ASSERT_TRUE(std::holds_alternative<Action::SwitchScreen>(a));
        switch_screen(s);
    }
    EXPECT_EQ(s.screen, AdminScreen::Manage);
    EXPECT_FALSE(s.message.has_value());
}

// ---- Key translation table ----------------------------------------------

enum class Where { List, TabBar, OpenTab };

// One row of the translation table. `expected` is indexed by the numeric value of Where, so each
// row needs exactly three entries in the order of that enum; reordering the enum without the rows
// would compare the wrong cells.
struct KeyCase {
    Key key;
    std::vector<Actions> expected;  // List, TabBar, OpenTab
};

// Checks 12 keys in three places with two states each, 72 comparisons in all. A key without a
// meaning must give an empty list.
TEST(TranslateAdminKey, FollowsTheTable) {
    const Actions none;
    const std::vector<KeyCase> table = {
        {Key::ArrowUp, {{Action::Previous{}}, none, {Action::RowUp{}}}},
        {Key::ArrowDown, {{Action::Next{}}, none, {Action::RowDown{}}}},
        {Key::ArrowLeft, {none, {Action::Previous{}}, {Action::Left{}}}},
        {Key::ArrowRight, {none, {Action::Next{}}, {Action::Right{}}}},
        {Key::Enter, {none, {Action::OpenHighlightedTab{}}, {Action::Activate{}}}},
        {Key::Space, {none, none, {Action::Activate{}}}},
        {Key::Tab, {{Action::SwitchScreen{}}, none, none}},
        {Key::Delete, {{Action::DeleteSelected{}}, {Action::DeleteSelected{}}, {Action::DeleteSelected{}}}},
        {Key::Backspace, {{Action::DeleteSelected{}}, {Action::DeleteSelected{}}, {Action::DeleteSelected{}}}},
        {Key::Num5, {none, none, none}},
        {Key::A, {none, none, none}},
        {Key::Other, {none, none, none}},
    };
    // Two screens stand for each place, so a translation that depends on the single screen and not
    // on its kind fails. Delete and Backspace translate to DeleteSelected even off Manage; the
    // refusal comes later, in take_selected_mapping.
    const std::vector<std::pair<Where, std::vector<AdminState>>> places = {
        {Where::List, {on_screen(AdminScreen::Assign), on_screen(AdminScreen::Manage)}},
        {Where::TabBar, {on_screen(AdminScreen::SettingsVideos, true), on_screen(AdminScreen::SettingsAdvanced, true)}},
        {Where::OpenTab, {on_screen(AdminScreen::SettingsVideos, false), on_screen(AdminScreen::SettingsLogo, false)}},
    };
    for (const KeyCase& c : table) {
        for (const auto& [where, states] : places) {
            for (const AdminState& s : states) {
                EXPECT_EQ(translate_admin_key(s, press(c.key)), c.expected[static_cast<size_t>(where)])
                    << "key " << static_cast<int>(c.key) << " place " << static_cast<int>(where) << " screen "
                    << static_cast<int>(s.screen);
            }
        }
    }
}

TEST(TranslateAdminKey, ModifiersAndRepeatsDoNotMatter) {
    // A held arrow keeps sending presses marked as repeats, and each must move the selection one
    // more step. Shift is set as well to show that it is ignored.
    KeyPress held = press(Key::ArrowDown);
    held.repeat = true;
    held.shift = true;
    EXPECT_EQ(translate_admin_key(on_screen(AdminScreen::Assign), held), Actions{Action::Next{}});
}

// ---- Navigation effects -------------------------------------------------

AdminState assign_with(size_t videos, uint32_t selected) {
    // Videos are named v0.mp4, v1.mp4 and so on, so a name tells its original index.
    AdminState s = on_screen(AdminScreen::Assign);
    for (size_t i = 0; i < videos; ++i) s.videos.push_back("v" + std::to_string(i) + ".mp4");
    s.selected_video = selected;
    return s;
}

// Pairs run t0/v0, t1/v1 and so on. `selected` is not checked against the count, which lets a
// later test ask for an index past the end.
AdminState manage_with(size_t pairs, uint32_t selected) {
    AdminState s = on_screen(AdminScreen::Manage);
    for (size_t i = 0; i < pairs; ++i) s.mappings.emplace_back("t" + std::to_string(i), "v" + std::to_string(i));
    s.selected_mapping = selected;
    return s;
}

// One navigation case: the steps run in order on a copy of `before`, and the result must equal
// another copy changed by `expect_change`.
struct NavCase {
    const char* name;
    AdminState before;
    std::vector<std::function<void(AdminState&)>> steps;
    std::function<void(AdminState&)> expect_change;  // applied to `before` to get the expected state
};

TEST(Navigation, EffectsOnState) {
    const auto prev = navigate_previous;
    const auto next = navigate_next;
    // Lists stop at their ends while the tab bar wraps round. In the first case two videos and
    // three steps down give 1, 1, 1 from a start at 0; on the tab bar one step left of Videos is
    // Advanced.
    const std::vector<NavCase> cases = {
        {"assign down stops at last",
         assign_with(2, 0),
         {next, next, next},
         [](AdminState& s) { s.selected_video = 1; }},
        {"assign up stops at first", assign_with(3, 1), {prev, prev}, [](AdminState& s) { s.selected_video = 0; }},
        {"assign empty list stays 0", assign_with(0, 0), {next, prev, next}, [](AdminState&) {}},
        {"manage down stops at last", manage_with(3, 1), {next, next}, [](AdminState& s) { s.selected_mapping = 2; }},
        {"manage down leaves video selection",
         [] {
             // Both lists hold two entries, so a step that also moved the video selection would
             // have room to do so and would show in the comparison.
             auto s = manage_with(2, 0);
             s.videos = {"a", "b"};
             return s;
         }(),
         {next},
         [](AdminState& s) { s.selected_mapping = 1; }},
        {"manage empty list stays 0", manage_with(0, 0), {next}, [](AdminState&) {}},
        {"tab bar left wraps to advanced",
         on_screen(AdminScreen::SettingsVideos),
         {prev},
         [](AdminState& s) { s.highlighted_tab = SettingsTab::Advanced; }},
        {"tab bar right wraps to videos",
         [] {
             auto s = on_screen(AdminScreen::SettingsVideos);
             // Starts at the last tab, so a single step to the right has to wrap.
             s.highlighted_tab = SettingsTab::Advanced;
             return s;
         }(),
         {next},
         [](AdminState& s) { s.highlighted_tab = SettingsTab::Videos; }},
        {"prev/next inside a tab do nothing",
         on_screen(AdminScreen::SettingsLogo, false),
         {next, prev},
         [](AdminState&) {}},
        {"tab bar keys move only the highlight",
         on_screen(AdminScreen::SettingsLogo),
         {next, next},
         [](AdminState& s) { s.highlighted_tab = SettingsTab::Playback; }},
    };
    for (const NavCase& c : cases) {
        AdminState actual = c.before;
        for (const auto& step : c.steps) step(actual);
        // The expected state starts from the same copy, and whole states are compared. A step that
        // touches a field not named in `expect_change` therefore fails the case.
        AdminState expected = c.before;
        c.expect_change(expected);
        EXPECT_EQ(actual, expected) << c.name;
    }
}

// Walks the full cycle from Assign to Manage to Settings and back to Assign, checking at each stop
// what is reset and what is carried along.
TEST(Navigation, SwitchScreenCyclesAndClearsMessage) {
    AdminState s = on_screen(AdminScreen::Assign);
    // These values differ from the defaults, so a switch that reset one of them would be noticed
    // further down.
    s.highlighted_tab = SettingsTab::Playback;
    s.focus_row = 2;
    s.focus_item = 1;
    s.settings_message = "Logo updated";

    s.message = "SUCCESS: x";
    switch_screen(s);
    EXPECT_EQ(s.screen, AdminScreen::Manage);
    EXPECT_FALSE(s.message);

    s.message = "DELETED: Tag x";
    // Cleared on purpose: entering Settings has to set the flag itself, not merely find it set.
    s.on_tab_bar = false;
    switch_screen(s);
    // Settings always opens on Videos with the tab bar focused; the highlight and
    // focus fields keep their values.
    EXPECT_EQ(s.screen, AdminScreen::SettingsVideos);
    EXPECT_TRUE(s.on_tab_bar);
    EXPECT_EQ(s.highlighted_tab, SettingsTab::Playback);
    EXPECT_EQ(s.focus_row, 2u);
    EXPECT_EQ(s.focus_item, 1u);
    EXPECT_FALSE(s.message);

    // Leaves from the last settings tab instead of the first, since each settings screen counts as
    // one stop in the cycle.
    s.screen = AdminScreen::SettingsAdvanced;
    switch_screen(s);
    EXPECT_EQ(s.screen, AdminScreen::Assign);
    // Only `message` is cleared by a switch; the settings message has survived all three.
    EXPECT_EQ(s.settings_message, "Logo updated");
}

// Follows one tab through opening, a second open that is ignored, the return to the tab bar and
// reopening.
TEST(Navigation, OpenAndLeaveTab) {
    AdminState s = on_screen(AdminScreen::SettingsVideos);
    s.highlighted_tab = SettingsTab::Playback;
    // Focus left over from elsewhere; opening the tab must bring it back to the first row and
    // item.
    s.focus_row = 3;
    s.focus_item = 2;
    open_highlighted_tab(s);
    EXPECT_EQ(s.screen, AdminScreen::SettingsPlayback);
    EXPECT_FALSE(s.on_tab_bar);
    EXPECT_EQ(s.focus_row, 0u);
    EXPECT_EQ(s.focus_item, 0u);

    // Inside a tab, opening again changes nothing.
    s.focus_row = 1;
    // Row 1 was set just before this copy, so an open that ran again would put it back to 0 and
    // differ.
    AdminState inside = s;
    open_highlighted_tab(s);
    EXPECT_EQ(s, inside);

    // Leaving the tab drops the row from 1 to 0 but keeps the screen and the highlight, which is
    // why the next open lands on Playback again.
    focus_tab_bar(s);
    EXPECT_TRUE(s.on_tab_bar);
    EXPECT_EQ(s.focus_row, 0u);
    EXPECT_EQ(s.highlighted_tab, SettingsTab::Playback);
    EXPECT_EQ(s.screen, AdminScreen::SettingsPlayback);

    // Enter again reopens the same tab.
    open_highlighted_tab(s);
    EXPECT_EQ(s.screen, AdminScreen::SettingsPlayback);
}

TEST(Navigation, TabActionsDoNothingOffSettings) {
    for (AdminScreen screen : {AdminScreen::Assign, AdminScreen::Manage}) {
        AdminState s = on_screen(screen);
        // With the flag set and another tab highlighted, only the check of the screen can keep
        // open_highlighted_tab from moving to the Logo tab.
        s.on_tab_bar = true;
        s.highlighted_tab = SettingsTab::Logo;
        const AdminState before = s;
        open_highlighted_tab(s);
        EXPECT_EQ(s, before);
        // The opposite value for the other function: focus_tab_bar would turn the flag on if it
        // ignored the screen.
        s.on_tab_bar = false;
        const AdminState off_bar = s;
        focus_tab_bar(s);
        EXPECT_EQ(s, off_bar);
    }
}

// The item goes back to 0 only when the row really changes. Row 1 item 3 becomes row 0 item 0; at
// row 0 another step up leaves item 2 alone.
TEST(Navigation, RowUpStopsAtFirstRowAndResetsItem) {
    AdminState s = on_screen(AdminScreen::SettingsLogo, false);
    s.focus_row = 1;
    s.focus_item = 3;
    row_up(s);
    EXPECT_EQ(s.focus_row, 0u);
    EXPECT_EQ(s.focus_item, 0u);
    s.focus_item = 2;
    row_up(s);
    EXPECT_EQ(s.focus_row, 0u);
    EXPECT_EQ(s.focus_item, 2u);
}

// ---- Deletion selection -------------------------------------------------

TEST(TakeSelectedMapping, SelectionFollowsTheRemovedPair) {
    // Starts on the last of three pairs. Each removal takes the end of the list, so the selection
    // steps back from 2 to 1 to 0 to stay on a valid row.
    AdminState s = manage_with(3, 2);
    EXPECT_EQ(take_selected_mapping(s), std::make_pair(std::string("t2"), std::string("v2")));
    EXPECT_EQ(s.selected_mapping, 1u);
    EXPECT_EQ(take_selected_mapping(s)->first, "t1");
    EXPECT_EQ(s.selected_mapping, 0u);
    EXPECT_EQ(take_selected_mapping(s)->first, "t0");
    // With the list empty the selection rests at 0, and the next call returns no pair instead of
    // reading past the end.
    EXPECT_EQ(s.selected_mapping, 0u);
    EXPECT_TRUE(s.mappings.empty());
    EXPECT_FALSE(take_selected_mapping(s));
}

TEST(TakeSelectedMapping, FirstRemovedSelectsTheNextOne) {
    AdminState s = manage_with(3, 0);
    EXPECT_EQ(take_selected_mapping(s)->first, "t0");
    // The index stays the same while the pairs behind it move up, so row 0 now means t1.
    EXPECT_EQ(s.selected_mapping, 0u);
    EXPECT_EQ(s.mappings, (Pairs{{"t1", "v1"}, {"t2", "v2"}}));

    // The same rule in the middle: t1 leaves row 1, t2 moves into it and becomes the selection.
    AdminState mid = manage_with(3, 1);
    EXPECT_EQ(take_selected_mapping(mid)->first, "t1");
    EXPECT_EQ(mid.selected_mapping, 1u);
    EXPECT_EQ(mid.mappings[1].first, "t2");
}

TEST(TakeSelectedMapping, OnlyOnManageWithAValidSelection) {
    AdminState assign = manage_with(2, 0);
    // The selection is valid for the pairs, so the wrong screen is the only reason to refuse.
    assign.screen = AdminScreen::Assign;
    EXPECT_FALSE(take_selected_mapping(assign));
    EXPECT_EQ(assign.mappings.size(), 2u);

    AdminState settings = manage_with(2, 0);
    settings.screen = AdminScreen::SettingsVideos;
    EXPECT_FALSE(take_selected_mapping(settings));

    // Index 5 with two pairs must be refused without removing anything, even on Manage.
    AdminState out_of_range = manage_with(2, 5);
    EXPECT_FALSE(take_selected_mapping(out_of_range));
    EXPECT_EQ(out_of_range.mappings.size(), 2u);
}

// ---- Manage order ---------------------------------------------------------

TEST(SortMappings, ByVideoBytewisePrefixFirstAndStable) {
    // Bytes compare as unsigned values: "B" (0x42) comes before "a" (0x61), and the name starting
    // with 0xC3 comes last. The two pairs for a.mp4 keep their input order, tag 9 before tag 7, so
    // sorting by tag as well would fail.
    Pairs pairs = {
        {"0000000003", "b.mp4"}, {"0000000001", "a.mp4.bak"}, {"0000000009", "a.mp4"},
        {"0000000002", "B.mp4"}, {"0000000007", "a.mp4"},     {"0000000005", "\xc3\xa9.mp4"},
    };
    sort_mappings(pairs);
    const Pairs expected = {
        {"0000000002", "B.mp4"},     {"0000000009", "a.mp4"}, {"0000000007", "a.mp4"},
        {"0000000001", "a.mp4.bak"}, {"0000000003", "b.mp4"}, {"0000000005", "\xc3\xa9.mp4"},
    };
    EXPECT_EQ(pairs, expected);
}

// ---- Lists changed under the operator ------------------------------------

TEST(ReplacedLists, TheSelectionFollowsTheVideoName) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        Names before;
        uint32_t selected;
        Names after;
        uint32_t expected;
    };
    const Case cases[] = {
        {"a new video before the selected one", {"b.mp4", "c.mp4"}, 1, {"a.mp4", "b.mp4", "c.mp4"}, 2},
        {"a video before it went", {"a.mp4", "b.mp4", "c.mp4"}, 2, {"b.mp4", "c.mp4"}, 1},
        {"the selected video went", {"a.mp4", "b.mp4", "c.mp4"}, 1, {"a.mp4", "c.mp4"}, 1},
        {"the selected last video went", {"a.mp4", "b.mp4"}, 1, {"a.mp4"}, 0},
        {"every video went", {"a.mp4"}, 0, {}, 0},
        {"the first videos arrive", {}, 0, {"a.mp4", "b.mp4"}, 0},
    };
    for (const Case& c : cases) {
        AdminState s;
        s.videos = c.before;
        s.selected_video = c.selected;
        replace_videos(s, c.after);
        EXPECT_EQ(s.videos, c.after) << c.what;
        EXPECT_EQ(s.selected_video, c.expected) << c.what;
    }
}

TEST(ReplacedLists, TheManageSelectionFollowsTheTagSoDeleteRemovesIt) {
    AdminState s = on_screen(AdminScreen::Manage);
    s.mappings = {{"0000000001", "a.mp4"}, {"0000000002", "b.mp4"}};
    s.selected_mapping = 1;
    // A new pair sorts before the selected one, whose tag now names another video.
    const Pairs old = replace_mappings(s, {{"0000000003", "a.mp4"}, {"0000000001", "a.mp4"}, {"0000000002", "c.mp4"}});
    EXPECT_EQ(old.size(), 2u);
    EXPECT_EQ(s.selected_mapping, 2u);
    EXPECT_EQ(take_selected_mapping(s)->first, "0000000002");

    s.selected_mapping = 1;  // 0000000001, which the next version lacks: the pair now in its place
    replace_mappings(s, {{"0000000003", "a.mp4"}, {"0000000004", "d.mp4"}});
    EXPECT_EQ(s.selected_mapping, 1u);
    replace_mappings(s, {});
    EXPECT_EQ(s.selected_mapping, 0u);
}

}  // namespace
}  // namespace tessivo
