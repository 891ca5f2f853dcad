// Files other programs change: read again once quiet, off the UI thread,
// refused while they do not parse, and applied through apply_action without
// disturbing what plays; the kiosk's own saves are never read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app_fixture.h"
#include "app/apply_action.h"
#include "app/file_reloader.h"
#include "player/player_test_support.h"
#include "support/log_capture.h"

namespace tessivo {
namespace {

using testing::AppFixture;
using Table = std::unordered_map<std::string, std::string>;

// Takes the reloader's actions until one arrives (the quiet period is real time).
Actions wait_for_actions(FileReloader& reloader) {
    // The limit is generous because it only matters on failure; normally the loop ends at the
    // first non-empty batch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Actions ready = reloader.take_ready(); !ready.empty()) return ready;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no reload within 30 s";
    // The empty list makes the caller fail as well, through its size assertion or through at(0),
    // which throws.
    return {};
}

// Members are built in the order they are declared, so the paths and the shared record must stay
// above the reloader that receives them. The videos folder is created only after the reloader
// exists.
struct Reloads {
    test::ScratchFolder dir;
    std::shared_ptr<KnownFileContents> known = std::make_shared<KnownFileContents>();
    std::string config = dir.path("config.json");
    std::string mapping = dir.path("mapping.json");
    std::string videos = dir.path("videos");
    FileReloader reloader{config, mapping, videos, known};

    Reloads() { std::filesystem::create_directories(videos); }
    void change(const std::string& path, const std::string& text) {
        test::write_file(path, text);
        // The test reports the change itself, so nothing here depends on a folder watcher noticing
        // the write.
        reloader.changed(path);
    }
};

TEST(FileReloader, ABurstOfChangesIsReadOnceItIsQuiet) {
    Reloads r;
    // Five versions with tags ending in 0 to 4 are written without a pause, so they fall into one
    // quiet period and only the one ending in 4 may arrive.
    for (int i = 0; i < 5; ++i) r.change(r.mapping, "{\"000000000" + std::to_string(i) + "\": \"v.mp4\"}");
    const Actions ready = wait_for_actions(r.reloader);
    ASSERT_EQ(ready.size(), 1u);
    const auto& changed = std::get<Action::MappingFileChanged>(ready[0]);
    EXPECT_EQ(*changed.table, (Table{{"0000000004", "v.mp4"}}));  // the last version only
    EXPECT_EQ(*changed.sorted, (std::vector<std::pair<std::string, std::string>>{{"0000000004", "v.mp4"}}));
}

// A frame loop asleep on the idle screen learns of the read at once.
TEST(FileReloader, EachReadWakesWhoeverWaitsForIt) {
    test::ScratchFolder dir;
    std::atomic<int> wakes{0};
    FileReloader reloader{dir.path("config.json"),
                          dir.path("mapping.json"),
                          dir.path("videos"),
                          std::make_shared<KnownFileContents>(),
                          {},
                          false,
                          [&wakes] { ++wakes; }};
    test::write_file(dir.path("mapping.json"), "{\"0000000001\": \"v.mp4\"}");
    reloader.changed(dir.path("mapping.json"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wakes.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(wakes.load(), 1);
    EXPECT_EQ(reloader.take_ready().size(), 1u);  // read before the wake
}

TEST(FileReloader, OtherEntriesOfTheFoldersAreNotReadButVideosAreListed) {
    Reloads r;
    // Neither name is the config or mapping path, and neither lies in the video folder, so no
    // action may come from them.
    r.change(r.dir.path(".config.json.tmp-1-1"), "half a save");
    r.change(r.dir.path("notes.txt"), "x");
    test::write_file(r.videos + "/b.mp4", "");
    test::write_file(r.videos + "/a.mkv", "");
    // Only b.mp4 is reported, yet the action must carry both names in order: a change to one entry
    // makes the reloader list the whole folder.
    r.reloader.changed(r.videos + "/b.mp4");
    const Actions ready = wait_for_actions(r.reloader);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0], Action(Action::VideoFolderChanged{r.videos, std::vector<std::string>{"a.mkv", "b.mp4"}}));
}

TEST(FileReloader, TheKiosksOwnSaveIsNotReadBack) {
    Reloads r;
    // This is a complete, valid config, so if the reloader failed to recognise it, a
    // ConfigFileChanged would arrive and the test would fail.
    const std::string own = serialize_config(Config{}).value();
    // The content is recorded before the change is reported; in the other order the reloader could
    // look at the file before knowing whose it is.
    r.known->after_own_write(r.config, own);
    r.change(r.config, own);
    // A later change elsewhere: once it arrives, the own save has been looked at.
    r.change(r.mapping, "{}");
    const Actions ready = wait_for_actions(r.reloader);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Action::MappingFileChanged>(ready[0]));
}

TEST(FileReloader, AFolderReportedAsAWholeReadsTheFilesInIt) {
    Reloads r;
    test::write_file(r.mapping, "{\"0000000001\": \"a.mp4\"}");
    r.reloader.changed(r.dir.root().string());  // the folder came back
    const Actions ready = wait_for_actions(r.reloader);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(*std::get<Action::MappingFileChanged>(ready[0]).table, (Table{{"0000000001", "a.mp4"}}));
}

TEST(FileReloader, ABrokenFileIsLoggedOnceWithItsPositionAndAppliedOnceItParses) {
    Reloads r;
    test::LogCapture log{&logs::core};
    // Counts the refusal lines instead of looking for one, since the point is that a second
    // attempt adds none.
    const auto refusals = [&] {
        int n = 0;
        for (const auto& line : log.lines()) n += line.find("; keeping what is in use") != std::string::npos ? 1 : 0;
        return n;
    };
    const std::string broken = "{\n  \"0000000001\": \"a.mp4\",\n}";
    r.change(r.mapping, broken);
    r.reloader.changed(r.videos);  // a marker that arrives after the mapping was read
    EXPECT_TRUE(std::holds_alternative<Action::VideoFolderChanged>(wait_for_actions(r.reloader).at(0)));
    ASSERT_EQ(refusals(), 1);
    EXPECT_TRUE(log.contains("error Failed to parse mapping file: " + r.mapping + ": ")) << log.lines().back();
    EXPECT_TRUE(log.contains("line 3, column 1")) << log.lines().back();

    r.change(r.mapping, broken);  // touched again, still broken: no second line
    r.reloader.changed(r.videos);
    EXPECT_TRUE(std::holds_alternative<Action::VideoFolderChanged>(wait_for_actions(r.reloader).at(0)));
    EXPECT_EQ(refusals(), 1);

    // Valid text ends the refusal, and the table arrives as with an ordinary change.
    r.change(r.mapping, "{\"0000000001\": \"a.mp4\"}");
    const Actions ready = wait_for_actions(r.reloader);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(*std::get<Action::MappingFileChanged>(ready[0]).table, (Table{{"0000000001", "a.mp4"}}));
}

// Unlike the other files, exhibit.json turns its features off when it goes or
// breaks, and one that was not there at start is taken up when it comes.
TEST(FileReloader, TheExhibitFileComesChangesBreaksAndGoes) {
    test::ScratchFolder dir;
    const std::string exhibit = dir.path("exhibit.json");
    std::filesystem::create_directories(dir.path("videos"));
    FileReloader reloader{dir.path("config.json"), dir.path("mapping.json"), dir.path("videos"),
                          std::make_shared<KnownFileContents>(), exhibit};
    test::LogCapture log{&logs::core};
    const auto next = [&](const std::string* text) {
        if (text)
            test::write_file(exhibit, *text);
        else
            std::filesystem::remove(exhibit);
        reloader.changed(exhibit);
        reloader.changed(dir.path("videos"));  // a marker that arrives after the file was read
        Actions ready;
        while (ready.empty() || !std::holds_alternative<Action::VideoFolderChanged>(ready.back())) {
            Actions more = wait_for_actions(reloader);
            if (more.empty()) break;
            ready.insert(ready.end(), more.begin(), more.end());
        }
        std::vector<ExhibitSettings> seen;
        for (const Action& a : ready)
            if (const auto* changed = std::get_if<Action::ExhibitFileChanged>(&a)) seen.push_back(changed->exhibit);
        return seen;
    };
    ExhibitSettings quiet;
    quiet.present = true;
    quiet.sound.volume = 0.2;
    const std::string good = R"({"sound": {"volume": 0.2}})";
    const std::string broken = R"({"sound": {"volume": 2}})";

    EXPECT_EQ(next(&good), std::vector{quiet});
    EXPECT_EQ(next(&good), std::vector<ExhibitSettings>{}) << "touched, not changed";
    EXPECT_EQ(next(&broken), std::vector{ExhibitSettings{}});
    EXPECT_TRUE(
        log.contains("error Failed to parse exhibit file: " + exhibit + ": \"sound.volume\" must be from 0 to 1"))
        << log.lines().back();
    EXPECT_EQ(next(&broken), std::vector<ExhibitSettings>{}) << "still broken: no second line";
    EXPECT_EQ(next(&good), std::vector{quiet});
    EXPECT_EQ(next(nullptr), std::vector{ExhibitSettings{}});
    EXPECT_TRUE(log.contains("Exhibit file " + exhibit + " is gone; its settings are off"));
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) { return line.find("Failed to parse exhibit") != std::string::npos; }),
              1);
}

// ----- applying ------------------------------------------------------------------

Action config_changed(const Config& config, const std::optional<std::vector<std::string>>& videos = std::nullopt) {
    // The version is computed from the serialized config, just as for a real file. Leaving
    // `videos` out means that no folder listing came with the change.
    return Action::ConfigFileChanged{config, version_of(serialize_config(config).value()), videos};
}

Action mapping_changed(Table table) {
    // The sorted list is left null, so the handler has to cope without one, and the version
    // numbers match no real file.
    return Action::MappingFileChanged{std::make_shared<Table>(std::move(table)), nullptr, FileVersion{1, 2}};
}

TEST(ApplyingReloads, EverySettingConsultedWhileRunningTakesEffectButTheReaderStaysInItsMode) {
    AppFixture fx({"a.mp4"});
    // The reader starts in mock mode while the new config turns mock_mode off, so a reader that
    // followed the config would be caught.
    fx->tag_reader = TagReader(50, true);
    Config changed = fx->config;
    changed.input_timeout_ms = 120;
    changed.mock_mode = false;
    changed.fullscreen = false;
    changed.admin_code_enabled = false;
    changed.logo.path = "other.png";
    changed.logo.opacity = 0.25f;
    changed.playback.end_behavior = EndBehavior::HoldLastFrame;
    // Pretends that the old logo was already tried; unless the reload clears this flag, the new
    // path would not be loaded.
    fx->idle_screen.logo_load_attempted = true;
    apply_action(*fx, config_changed(changed));
    EXPECT_EQ(fx->config, changed);
    EXPECT_TRUE(fx->tag_reader.mock());                 // the running mode follows --mock alone
    EXPECT_FALSE(fx->idle_screen.logo_load_attempted);  // the new logo is read on the next idle frame
    apply_action(*fx, Action::AdminTrigger{});
    EXPECT_TRUE(is_idle(fx->state));  // the admin switch is off now
}

TEST(ApplyingReloads, AdminListsFollowTheFilesAndTheVideoFolder) {
    AppFixture fx({"a.mp4", "b.mp4", "c.mp4"});
    ASSERT_TRUE(fx->mapping_store->assign("0000000001", "a.mp4"));
    apply_action(*fx, Action::AdminTrigger{});
    // Selects the last of three rows, so the one-entry list that comes later leaves this index
    // past the end.
    fx.admin().selected_video = 2;
    // The earlier pair for tag 1 is gone, and the list on screen is rebuilt at once in video
    // order: tag 3 with a.mp4 before tag 2 with b.mp4.
    apply_action(*fx, mapping_changed({{"0000000002", "b.mp4"}, {"0000000003", "a.mp4"}}));
    EXPECT_EQ(fx.admin().mappings,
              (std::vector<std::pair<std::string, std::string>>{{"0000000003", "a.mp4"}, {"0000000002", "b.mp4"}}));

    Config moved = fx->config;
    moved.video_directory = fx.dir.path("elsewhere");
    apply_action(*fx, config_changed(moved, std::vector<std::string>{"x.mp4"}));
    EXPECT_EQ(fx.admin().videos, std::vector<std::string>{"x.mp4"});
    EXPECT_EQ(fx.admin().selected_video, 0u);  // the old row is gone

    // A listing of a folder no longer in use is stale.
    apply_action(*fx, Action::VideoFolderChanged{fx.dir.path("videos"), std::vector<std::string>{"a.mp4"}});
    EXPECT_EQ(fx.admin().videos, std::vector<std::string>{"x.mp4"});
    // The folder is the one in use, but there is no listing, which empties the list instead of
    // keeping the old names.
    apply_action(*fx, Action::VideoFolderChanged{moved.video_directory, std::nullopt});
    EXPECT_TRUE(fx.admin().videos.empty());
}

TEST(ApplyingReloads, TheIdleNoticeFollowsTheVideoFolder) {
    AppFixture fx({"a.mp4"});
    fx->idle_screen.set_video_count(1, fx.clock);
    // An empty listing is a valid result with no videos, and it is what brings up the notice.
    apply_action(*fx, Action::VideoFolderChanged{fx->config.video_directory, std::vector<std::string>{}});
    EXPECT_EQ(fx->idle_screen.notice_text, std::optional<std::string>(NO_VIDEOS_NOTICE));
    apply_action(*fx, Action::VideoFolderChanged{fx->config.video_directory, std::vector<std::string>{"a.mp4"}});
    EXPECT_EQ(fx->idle_screen.video_count, 1u);
}

TEST(ApplyingReloads, ANewMappingPlaysAndAPlayingVideoIsNotTouched) {
    AppFixture fx({"a.mp4"});
    // Copies of this action share one table through the shared_ptr, so whatever the first pass
    // takes out is missing in the second.
    const Action reload = mapping_changed({{"0000000001", "a.mp4"}});
    apply_action(*fx, reload);
    apply_action(*fx, reload);  // its table was taken: a second pass must not empty the store
    EXPECT_EQ(fx->mapping_store->lookup("0000000001"), std::optional<std::string>("a.mp4"));

    fx->state = PlayingState{fx->config.video_directory + "/a.mp4", "0000000001", fx.clock, std::nullopt};
    const AppState before = fx->state;
    Config changed = fx->config;
    // Both things the playing video came from change under it: the folder moves, and the mapping
    // for its tag disappears.
    changed.video_directory = fx.dir.path("elsewhere");
    apply_action(*fx, config_changed(changed));
    apply_action(*fx, mapping_changed({}));
    // std::get throws if the state is no longer PlayingState, so this also checks that playback
    // was not ended.
    EXPECT_EQ(std::get<PlayingState>(fx->state).video_path, std::get<PlayingState>(before).video_path);
}

// The kiosk and another program both write mapping.json; the reloader reads
// the other program's version at some moment. Whatever the order, the log
// names the write that reached the file last, once, and the kiosk then uses
// what the file holds.
TEST(ApplyingReloads, TheLogNamesTheWriteThatWonInEveryOrder) {
    // O: the other program writes; R: the reloader reads the file (nothing
    // when it holds a version the kiosk knows); S: the operator assigns a tag
    // (the save is asked for); L: that save reaches the file; K: S and L at
    // once; A: the frame applies what R read.
    struct Case {
        const char* steps;
        bool kiosk_wins;
    };
    const Case cases[] = {
        {"KORA", false}, {"ORA", false},  {"OKRA", true},  {"ORKA", true},
        {"ORSAL", true}, {"SORLA", true}, {"OSRLA", true}, {"KORSAL", true},
    };
    const std::string kiosk_won = "was changed by another program; the kiosk's later save replaces that change";
    const std::string other_won = "the other program's later write wins";
    const std::string reloaded = "was changed by another program; reloaded";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        AppFixture fx({"a.mp4"});
        test::LogCapture log{&logs::core};
        auto& store = *fx->mapping_store;
        const std::string path = store.path();
        ASSERT_TRUE(store.save());
        store.track_writes(fx->known_files);
        fx->known_files->remember_file(path);
        std::optional<Action> read;
        int tags = 0;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
                case 'O': test::write_file(path, "{\"0000000009\": \"a.mp4\"}"); break;
                case 'R': {
                    const uint64_t before = fx->known_files->own_saves_written(path);
                    const std::string text = test::read_file(path);
                    if (fx->known_files->is_known(path, version_of(text))) break;
                    read = Action::MappingFileChanged{std::make_shared<Table>(parse_mappings(text).value()), nullptr,
                                                      version_of(text), before};
                    break;
                }
                case 'S':
                    store.change("000000000" + std::to_string(++tags), "a.mp4");
                    store.save_asked();
                    break;
                case 'L': ASSERT_TRUE(store.write(store.contents(), true)); break;
                case 'K': ASSERT_TRUE(store.assign("000000000" + std::to_string(++tags), "a.mp4")); break;
                case 'A':
                    if (read) apply_action(*fx, *read);
                    break;
                default: FAIL() << *step;
            }
        }
        const auto lines = log.lines();
        const auto kiosk_lines = std::count_if(lines.begin(), lines.end(),
                                               [&](const auto& l) { return l.find(kiosk_won) != std::string::npos; });
        EXPECT_EQ(kiosk_lines, c.kiosk_wins ? 1 : 0);
        EXPECT_EQ(log.contains(other_won) || log.contains(reloaded), !c.kiosk_wins);
        // What the kiosk uses is what the file holds.
        const bool on_disk = test::read_file(path).find("0000000009") != std::string::npos;
        EXPECT_EQ(on_disk, !c.kiosk_wins);
        EXPECT_EQ(store.lookup("0000000009").has_value(), on_disk);
    }
}

TEST(ApplyingReloads, ANewGapLimitKeepsTheRepeatGuard) {
    AppFixture fx({"a.mp4"});
    const auto scan = [&](Instant at) {
        int tags = 0;
        for (char d : std::string("0004567890"))
            tags += static_cast<int>(
                fx->tag_reader.on_key(static_cast<Key>(static_cast<int>(Key::Num0) + (d - '0')), false, false, at)
                    .size());
        tags += static_cast<int>(fx->tag_reader.on_key(Key::Enter, false, false, at).size());
        return tags;
    };
    EXPECT_EQ(scan(fx.clock), 1);
    Config changed = fx->config;
    changed.input_timeout_ms = 80;
    apply_action(*fx, config_changed(changed));
    EXPECT_EQ(scan(fx.clock + std::chrono::milliseconds(1300)), 0);  // still the same tag lying on the reader
    EXPECT_EQ(scan(fx.clock + std::chrono::milliseconds(2300)), 1);
}

TEST(ApplyingReloads, AnotherProgramsMappingThatUndoesAnAssignmentIsShown) {
    AppFixture fx({"a.mp4", "b.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    apply_action(*fx, Action::TagScanned{"0000000001"});
    ASSERT_EQ(fx.admin().message, std::optional<std::string>("SUCCESS: 0000000001 -> a.mp4"));
    apply_action(*fx, mapping_changed({{"0000000001", "a.mp4"}, {"0000000002", "b.mp4"}}));  // keeps it
    EXPECT_EQ(fx.admin().message, std::optional<std::string>("SUCCESS: 0000000001 -> a.mp4"));
    apply_action(*fx, mapping_changed({{"0000000001", "b.mp4"}}));
    EXPECT_EQ(fx.admin().message,
              std::optional<std::string>("REPLACED: another program's mapping file maps 0000000001 to b.mp4"));
    apply_action(*fx, Action::TagScanned{"0000000003"});
    apply_action(*fx, mapping_changed({}));
    EXPECT_EQ(fx.admin().message,
              std::optional<std::string>("REPLACED: another program's mapping file has no video for 0000000003"));
}

TEST(ApplyingReloads, ANewVideoDoesNotMoveTheSelectionTheNextScanMaps) {
    AppFixture fx({"b.mp4", "c.mp4"});
    apply_action(*fx, Action::AdminTrigger{});
    apply_action(*fx, Action::Next{});  // c.mp4
    test::write_file(fx.dir.path("videos/a.mp4"), "");
    apply_action(*fx, Action::VideoFolderChanged{fx->config.video_directory,
                                                 std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}});
    apply_action(*fx, Action::TagScanned{"0000000001"});
    EXPECT_EQ(fx->mapping_store->lookup("0000000001"), std::optional<std::string>("c.mp4"));
}

// Saves twice, once over contents that are known and once over foreign ones; only the second may
// warn.
TEST(ConfigSaver, NotesWhatItWroteAndWarnsWhenItReplacesAnotherProgramsChange) {
    test::ScratchFolder dir;
    test::LogCapture log{&logs::core};
    const std::string path = dir.path("config.json");
    auto known = std::make_shared<KnownFileContents>();
    ConfigSaver saver(known);
    test::write_file(path, "{}");
    // Records the starting contents, so the first save does not take them for another program's
    // change.
    known->remember_file(path);
    ASSERT_TRUE(saver.save_now(path, "first"));
    // The saver recorded its own text, which is what the next save compares the file with.
    EXPECT_TRUE(known->is_known(path, version_of("first")));
    EXPECT_FALSE(log.contains("replaces that change"));
    test::write_file(path, "from elsewhere");
    ASSERT_TRUE(saver.save_now(path, "second"));
    EXPECT_TRUE(log.contains("warning " + path +
                             " was changed by another program; the kiosk's later save replaces that change"));
}

}  // namespace
}  // namespace tessivo
