// Admin mode through the frame logic and the action handler: entering and
// leaving, keys in a frame, assigning by scan and deleting from Manage.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/apply_action.h"
#include "app/frame_logic.h"
#include "app_fixture.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;

// Key presses as a reader or an operator types them: 10 ms apart, one frame.
struct Keys {
    AppFixture& fx;
    KeyPresses presses;

    Keys& key(Key k, bool ctrl = false, bool shift = false, bool reader_only = false) {
        fx.advance(10ms);
        KeyPress p;
        p.key = k;
        p.ctrl = ctrl;
        p.shift = shift;
        p.at = fx.clock;
        p.reader_only = reader_only;
        presses.push_back(p);
        return *this;
    }
    // `from_device`: read from the reader's own device rather than the window.
    Keys& tag(const std::string& id, bool from_device = false) {
        for (char c : id) key(static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0')), false, false, from_device);
        return key(Key::Enter, false, false, from_device);
    }
    Keys& admin_chord() { return key(Key::A, true, true); }
    bool frame() { return run_frame_logic(*fx, presses); }
};

Keys keys(AppFixture& fx) { return Keys{fx, {}}; }

void press_in_frames(AppFixture& fx, std::initializer_list<Key> ks) {
    for (Key k : ks) keys(fx).key(k).frame();
}

TEST(AdminMode, ChordDuringPlaybackStopsAndShowsAssign) {
    AppFixture fx({"a.mp4"});
    fx->state = PlayingState{fx.dir.path("videos/a.mp4"), "0000000001", fx.clock, std::nullopt};
    keys(fx).admin_chord().frame();
    ASSERT_TRUE(is_admin(fx->state));
    EXPECT_EQ(fx.admin().screen, AdminScreen::Assign);
    EXPECT_EQ(fx.admin().videos, (std::vector<std::string>{"a.mp4"}));
}

TEST(AdminMode, ChordDoesNothingWhenAdminAccessIsOff) {
    AppFixture fx({"a.mp4"});
    fx->config.admin_code_enabled = false;
    keys(fx).admin_chord().frame();
    EXPECT_TRUE(is_idle(fx->state));
}

TEST(AdminMode, EnteringAgainResetsEverything) {
    AppFixture fx({"a.mp4", "b.mp4", "c.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    press_in_frames(fx, {Key::ArrowDown, Key::ArrowDown, Key::Tab});
    fx.admin().settings_message = "Logo updated";
    keys(fx).admin_chord().frame();
    AdminState fresh;
    fresh.videos = {"a.mp4", "b.mp4", "c.mp4"};
    EXPECT_EQ(fx.admin(), fresh);
}

TEST(AdminMode, EntryListsMappingsSortedByVideo) {
    AppFixture fx({"a.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "b.mp4"));
    ASSERT_TRUE(fx->mapping_store->assign("0000000002", "a.mp4.bak"));
    ASSERT_TRUE(fx->mapping_store->assign("0000000003", "a.mp4"));
    apply_action(*fx, Action::AdminTrigger{});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"0000000003", "a.mp4"}, {"0000000002", "a.mp4.bak"}, {"0000000001", "b.mp4"}};
    EXPECT_EQ(fx.admin().mappings, expected);
}

TEST(AdminMode, ScanAssignsTheSelectedVideoOnAnyScreen) {
    AppFixture fx({"a.mp4", "b.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    keys(fx).key(Key::ArrowDown).frame();
    keys(fx).tag("0004567890").frame();
    EXPECT_EQ(fx.admin().message, "SUCCESS: 0004567890 -> b.mp4");
    EXPECT_EQ(fx.admin().scanned_tag, "0004567890");
    EXPECT_EQ(fx->mapping_store->lookup("0004567890"), "b.mp4");
    EXPECT_NE(testing::read_file(fx.dir.path("mapping.json")).find("\"0004567890\": \"b.mp4\""), std::string::npos);
    // The Manage list is not refreshed by assignments.
    EXPECT_TRUE(fx.admin().mappings.empty());

    // On the Settings screen a scan still goes to the Assign selection.
    press_in_frames(fx, {Key::Tab, Key::Tab});
    ASSERT_TRUE(is_settings(fx.admin().screen));
    keys(fx).tag("0000000042").frame();
    EXPECT_EQ(fx->mapping_store->lookup("0000000042"), "b.mp4");
    ASSERT_EQ(fx.play_log->scans().size(), 2u);
    for (const ScanRecord& scan : fx.play_log->scans()) {
        EXPECT_EQ(scan.outcome, ScanOutcome::Assigned);
        EXPECT_EQ(scan.video, "b.mp4");
    }
    // The reader's Enter completes the tag and opens no tab.
    EXPECT_TRUE(fx.admin().on_tab_bar);
    // Escape on the tab bar leads on to Manage and clears that message.
    keys(fx).key(Key::Escape).frame();
    EXPECT_EQ(fx.admin().screen, AdminScreen::Manage);
    EXPECT_FALSE(fx.admin().message);
    keys(fx).key(Key::Escape).frame();
    EXPECT_TRUE(is_idle(fx->state));
}

TEST(AdminMode, ReaderDeviceTagAssignsButItsEnterIsNoNavigation) {
    AppFixture fx({"a.mp4", "b.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    press_in_frames(fx, {Key::Tab, Key::Tab});
    ASSERT_TRUE(fx.admin().on_tab_bar);
    keys(fx).tag("0000000042", true).frame();
    EXPECT_EQ(fx->mapping_store->lookup("0000000042"), "a.mp4");
    EXPECT_TRUE(fx.admin().on_tab_bar);
}

// A tag scanned on any row of a settings tab is assigned and presses nothing
// there, whether read as a tag, dropped as a repeat or misread; the
// operator's own Enter, typed by hand, still presses the focused button.
TEST(AdminMode, ReaderEnterPressesNoSettingsButton) {
    struct Case {
        SettingsTab tab;
        std::vector<Key> focus;  // from the tab's first row and item
        const char* button;
    };
    const Case cases[] = {
        {SettingsTab::Videos, {}, "Browse... (folder dialog)"},
        {SettingsTab::Logo, {}, "Browse... (file dialog)"},
        {SettingsTab::Logo, {Key::ArrowRight}, "Reset"},
        {SettingsTab::Logo, {Key::ArrowDown, Key::ArrowRight}, "display mode Fit"},
        {SettingsTab::Playback, {Key::ArrowRight}, "scale mode Fill"},
        {SettingsTab::Playback, {Key::ArrowDown, Key::ArrowRight}, "Fade to Black"},
        {SettingsTab::Advanced, {Key::ArrowDown}, "fullscreen switch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AppFixture fx({"a.mp4"});
        fx->config.logo.path = "logo.png";  // so that Reset changes it
        apply_action(*fx, Action::AdminTrigger{});
        press_in_frames(fx, {Key::Tab, Key::Tab});
        for (int i = 0; i < static_cast<int>(c.tab); ++i) press_in_frames(fx, {Key::ArrowRight});
        press_in_frames(fx, {Key::Enter});
        for (Key k : c.focus) press_in_frames(fx, {k});
        const Config config = fx->config;
        const AdminState focused = fx.admin();
        const auto pressed = [&] {
            return fx->config != config || fx.image_dialogs_opened > 0 || !fx.folder_dialog_starts.empty();
        };

        keys(fx).tag("0004567890").frame();
        fx.advance(500ms);
        keys(fx).tag("0004567890").frame();  // dropped as a repeat
        fx.advance(500ms);
        keys(fx).tag("000456789").frame();  // a misread: nine digits
        EXPECT_EQ(fx->mapping_store->lookup("0004567890"), "a.mp4");
        EXPECT_FALSE(pressed());
        EXPECT_EQ(fx.admin().on_tab_bar, focused.on_tab_bar);
        EXPECT_EQ(fx.admin().focus_row, focused.focus_row);
        EXPECT_EQ(fx.admin().focus_item, focused.focus_item);

        fx.advance(300ms);
        keys(fx).key(Key::Enter).frame();
        EXPECT_TRUE(pressed());
    }
}

TEST(AdminMode, ScanWithNoVideosChangesNothing) {
    AppFixture fx;
    apply_action(*fx, Action::AdminTrigger{});
    const AdminState before = fx.admin();
    keys(fx).tag("0004567890").frame();
    EXPECT_EQ(fx.admin(), before);
    EXPECT_FALSE(fx->mapping_store->lookup("0004567890"));
}

TEST(AdminMode, EscapeFrameIgnoresEveryOtherKey) {
    AppFixture fx({"a.mp4", "b.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    press_in_frames(fx, {Key::Tab, Key::Tab, Key::Enter});
    ASSERT_FALSE(fx.admin().on_tab_bar);
    // Escape with a digit and arrows in the same frame: only the Escape counts.
    keys(fx).key(Key::Num1).key(Key::ArrowRight).key(Key::Escape).key(Key::ArrowDown).frame();
    EXPECT_TRUE(fx.admin().on_tab_bar);
    EXPECT_EQ(fx.admin().highlighted_tab, SettingsTab::Videos);
    EXPECT_EQ(fx->tag_reader.buffer(), "");
}

TEST(AdminMode, SettingsTabsOpenAndCloseByKeyboard) {
    AppFixture fx({"a.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    // Keys are translated against the state at the start of their frame.
    keys(fx).key(Key::Tab).key(Key::Tab).key(Key::ArrowRight).frame();
    EXPECT_EQ(fx.admin().screen, AdminScreen::SettingsVideos);
    EXPECT_EQ(fx.admin().highlighted_tab, SettingsTab::Videos);
    press_in_frames(fx, {Key::ArrowRight, Key::ArrowRight, Key::Enter});
    EXPECT_EQ(fx.admin().screen, AdminScreen::SettingsPlayback);
    EXPECT_FALSE(fx.admin().on_tab_bar);
    // Tab and Delete do nothing here.
    const AdminState inside = fx.admin();
    keys(fx).key(Key::Tab).key(Key::Delete).frame();
    EXPECT_EQ(fx.admin(), inside);
    keys(fx).key(Key::Escape).frame();
    EXPECT_TRUE(fx.admin().on_tab_bar);
    EXPECT_EQ(fx.admin().highlighted_tab, SettingsTab::Playback);
    keys(fx).key(Key::Enter).frame();
    EXPECT_EQ(fx.admin().screen, AdminScreen::SettingsPlayback);
    EXPECT_EQ(fx.admin().focus_row, 0u);
}

TEST(AdminMode, DeleteOnManageRewritesMappingFile) {
    AppFixture fx({"a.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4"));
    ASSERT_TRUE(fx->mapping_store->assign("0000000002", "b.mp4"));
    apply_action(*fx, Action::AdminTrigger{});

    // Delete on Assign does nothing.
    keys(fx).key(Key::Delete).frame();
    EXPECT_EQ(fx.admin().mappings.size(), 2u);

    keys(fx).key(Key::Tab).key(Key::ArrowDown).key(Key::Backspace).frame();
    EXPECT_EQ(fx.admin().message, "DELETED: Tag 0000000002");
    EXPECT_EQ(fx.admin().selected_mapping, 0u);
    EXPECT_FALSE(fx->mapping_store->lookup("0000000002"));
    const std::string file = testing::read_file(fx.dir.path("mapping.json"));
    EXPECT_EQ(file.find("0000000002"), std::string::npos);
    EXPECT_NE(file.find("0000000001"), std::string::npos);

    keys(fx).key(Key::Delete).frame();
    EXPECT_TRUE(fx.admin().mappings.empty());
    EXPECT_EQ(testing::read_file(fx.dir.path("mapping.json")), "{}");
    // An empty list: Delete again changes nothing.
    const AdminState empty = fx.admin();
    keys(fx).key(Key::Delete).frame();
    EXPECT_EQ(fx.admin(), empty);
}

TEST(AdminMode, FailedDeleteShowsErrorAndKeepsPairOutOfList) {
    AppFixture fx;
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4"));
    apply_action(*fx, Action::AdminTrigger{});
    // A folder where the file should be makes every rewrite fail.
    std::filesystem::remove(fx.dir.path("mapping.json"));
    std::filesystem::create_directory(fx.dir.path("mapping.json"));
    keys(fx).key(Key::Tab).key(Key::Delete).frame();
    ASSERT_TRUE(fx.admin().message);
    EXPECT_EQ(fx.admin().message->rfind("ERROR: ", 0), 0u) << *fx.admin().message;
    EXPECT_TRUE(fx.admin().mappings.empty());
}

// A mapping file of a million tags takes longer to sort and to write than a
// frame may: the frame goes on, and the list and the outcome arrive later.
TEST(AdminMode, ListsAndSavesThatOutlastTheFrameArriveInALaterOne) {
    AppFixture fx({"a.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4"));
    fx->background_wait = 0ms;
    apply_action(*fx, Action::AdminTrigger{});
    EXPECT_NE(fx.admin().mappings_request, 0u);
    EXPECT_TRUE(fx.admin().mappings.empty());
    apply_action(*fx, Action::TagScanned{"0000000002"});
    EXPECT_EQ(fx->mapping_store->lookup("0000000002"), std::optional<std::string>("a.mp4"));  // in force at once
    EXPECT_FALSE(fx.admin().message);
    EXPECT_EQ(fx.admin().scanned_tag, std::optional<std::string>("0000000002"));

    fx->background->wait_idle();
    keys(fx).frame();
    EXPECT_EQ(fx.admin().mappings_request, 0u);
    EXPECT_EQ(fx.admin().mappings, (std::vector<std::pair<std::string, std::string>>{{"0000000001", "a.mp4"}}));
    EXPECT_EQ(fx.admin().message, std::optional<std::string>("SUCCESS: 0000000002 -> a.mp4"));
    EXPECT_NE(testing::read_file(fx.dir.path("mapping.json")).find("0000000002"), std::string::npos);

    // A failed write is told as late, never as a success.
    std::filesystem::remove(fx.dir.path("mapping.json"));
    std::filesystem::create_directory(fx.dir.path("mapping.json"));
    apply_action(*fx, Action::SwitchScreen{});
    keys(fx).key(Key::Delete).frame();
    fx->background->wait_idle();
    keys(fx).frame();
    ASSERT_TRUE(fx.admin().message);
    EXPECT_EQ(fx.admin().message->rfind("ERROR: ", 0), 0u) << *fx.admin().message;
}

TEST(AdminMode, ExitEmptiesTheReaderBuffer) {
    AppFixture fx({"a.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    keys(fx).key(Key::Num1).key(Key::Num2).frame();
    ASSERT_EQ(fx->tag_reader.buffer(), "12");
    keys(fx).key(Key::Escape).frame();
    EXPECT_TRUE(is_idle(fx->state));
    EXPECT_EQ(fx->tag_reader.buffer(), "");
    // Back in, the first video is selected again.
    keys(fx).admin_chord().frame();
    EXPECT_EQ(fx.admin().selected_video, 0u);
}

}  // namespace
}  // namespace tessivo
