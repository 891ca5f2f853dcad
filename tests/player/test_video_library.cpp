#include "player/video_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "os/utf8_path.h"
#include "support/log_capture.h"
#include "support/scratch_folder.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A fresh, empty folder per test, removed afterwards.
class VideoFolder : public ::testing::Test {
protected:
    // Names are UTF-8 here, as inside the kiosk.
    void touch(const std::string& name) const { std::ofstream(dir_ / path_from_utf8(name)) << "x"; }
    void mkdir(const std::string& name) const { fs::create_directory(dir_ / path_from_utf8(name)); }
    std::string folder() const { return dir_.string(); }

    // A failed listing is reported without ending the test and comes back as an empty list, so a
    // test that expects no names still fails on an error.
    Names listed() const {
        auto result = list_videos(folder());
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().detailed());
        return result.ok() ? result.value() : Names{};
    }

    test::ScratchFolder scratch_;
    // Refers into scratch_ and must stay declared after it, since members are initialised in
    // declaration order.
    const fs::path& dir_ = scratch_.root();
};

TEST_F(VideoFolder, ListsVideoFilesOnlySortedByteWise) {
    // Three entries drop out: c.txt by its extension, .webm because nothing precedes its dot, and
    // the folder e.mp4 despite its name. 'A' (0x41) sorts before 'b' (0x62).
    for (const char* name : {"b.mp4", "A.MOV", "c.txt", "d.MKV", ".webm"}) touch(name);
    mkdir("e.mp4");
    EXPECT_EQ(listed(), (Names{"A.MOV", "b.mp4", "d.MKV"}));
}

TEST_F(VideoFolder, ExtensionIsTheTextAfterTheLastDotInAnyCase) {
    struct NameCase {
        const char* name;
        bool video;
    };
    // The last dot needs a character before it: in "..mp4" that is the first dot, in ".mp4" there
    // is none.
    const NameCase cases[] = {
        {"clip.Mp4", true},
        {"clip.WEBM", true},
        {"intro.WebM", true},
        {"x.avi", true},
        {"x.mov", true},
        {"a.b.mkv", true},
        {"..mp4", true},
        {"clip.mpeg4", false},
        {"clip.mp4.part", false},
        {"movie.mp4.bak", false},
        {"clip", false},
        {"clip.", false},
        {".mp4", false},
        {"mp4", false},
        // Full lower-casing turns KELVIN SIGN into "k"; other non-ASCII letters
        // that resemble the extensions never match.
        {"kelvin.M\u212AV", true},
        {"wide.\uFF4D\uFF50\uFF14", false},
        {"dotted.AV\u0130", false},
    };
    Names expected;
    for (const NameCase& c : cases) {
        touch(c.name);
        if (c.video) expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed(), expected);
}

TEST_F(VideoFolder, FollowsLinksToFilesButNeverListsFolders) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    touch("target.txt");
    mkdir("sub.mov");
    // The link's own name decides, so a link to target.txt counts as an .avi. The broken link is
    // passed over without an error.
    fs::create_symlink(dir_ / "target.txt", dir_ / "file-link.avi");
    fs::create_symlink(dir_ / "sub.mov", dir_ / "folder-link.mp4");
    fs::create_symlink(dir_ / "missing.mkv", dir_ / "broken-link.mkv");
    EXPECT_EQ(listed(), (Names{"file-link.avi"}));
}

TEST_F(VideoFolder, SortIsByteWiseNotNaturalOrLocale) {
    for (const char* name : {"a.mp4", "Clip2.mp4", "\xC3\xA9t\xC3\xA9.mp4", "B.mp4", "Clip10.mp4", "z.mp4"})
        touch(name);
    // '1' sorts before '2', so Clip10 precedes Clip2. The accented name comes last because 0xC3 is
    // above 'z' (0x7A) as an unsigned byte; a signed comparison would put it first.
    EXPECT_EQ(listed(), (Names{"B.mp4", "Clip10.mp4", "Clip2.mp4", "a.mp4", "z.mp4", "\xC3\xA9t\xC3\xA9.mp4"}));
}

// A Latin-1 name (Linux keeps a name's bytes as they are) cannot be stored in
// the UTF-8 mapping as the file's own name, and its replacement-character form
// opens no file: listed, it could be assigned but never played.
TEST_F(VideoFolder, NamesThatAreNotUtf8AreLeftOutWithOneWarningEach) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoInvalidUtf8Names);
    test::LogCapture log;
    touch("caf\xE9.mp4");
    touch("bad\xFF\xC3\xA9.mkv");
    touch("\xC3\xA9t\xC3\xA9.mp4");
    for (int listing = 0; listing < 3; ++listing) EXPECT_EQ(listed(), (Names{"\xC3\xA9t\xC3\xA9.mp4"}));
    Names warnings = log.messages();
    std::sort(warnings.begin(), warnings.end());  // in the folder's order
    EXPECT_EQ(warnings,
              (Names{"warning Video file name is not valid UTF-8, left out of the lists: bad\\xFF\xC3\xA9.mkv",
                     "warning Video file name is not valid UTF-8, left out of the lists: caf\\xE9.mp4"}));
}

TEST_F(VideoFolder, EmptyFolderIsAnEmptyListing) {
    touch("readme.txt");
    EXPECT_EQ(listed(), Names{});
}

TEST_F(VideoFolder, MissingFolderIsNotFoundWithoutCause) {
    const std::string missing = folder() + "/nope";
    const auto result = list_videos(missing);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Video directory not found: " + missing);
    EXPECT_EQ(result.error().cause, "");
}

TEST_F(VideoFolder, FileGivenAsFolderCannotBeRead) {
    touch("clip.mp4");
    const std::string file = folder() + "/clip.mp4";
    const auto result = list_videos(file);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Failed to read video directory: " + file);
    EXPECT_NE(result.error().cause, "");
}

TEST_F(VideoFolder, PlaylistIsTheListingWhenNoOrderIsSet) {
    touch("b.mp4");
    touch("a.mkv");
    Config config;
    config.video_directory = folder();
    const auto result = playlist(config);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), (Names{"a.mkv", "b.mp4"}));
}

TEST(VideoPlaylist, StoredOrderIsUsedAsIsEvenWhenTheFolderIsGone) {
    Config config;
    config.video_directory = "/nonexistent/tessivo/videos";
    config.playback.video_order = {"z.mp4", "gone.mov", "a.mp4"};
    // Listing this folder would fail, as the next test shows, so success here means the stored
    // order did not depend on it.
    const auto result = playlist(config);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), config.playback.video_order);
}

TEST(VideoPlaylist, ListingErrorPassesThrough) {
    Config config;
    config.video_directory = "/nonexistent/tessivo/videos";
    const auto result = playlist(config);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Video directory not found: /nonexistent/tessivo/videos");
}

TEST(VideoPlaylist, NextVideoIndex) {
    struct NextCase {
        std::optional<std::string> current;
        Names playlist;
        bool loop;
        std::optional<size_t> next;
    };
    const Names xyz{"x.mp4", "y.mp4", "z.mp4"};
    // An unknown or absent current video counts as index 0, so the next is 1. With a single entry,
    // 1 is past the end: nullopt without looping, 0 with it. An empty playlist gives nullopt even
    // when looping. With a.mp4 at 0 and 2, the next is 1 even if the third entry was the one
    // playing.
    const NextCase cases[] = {
        {"y.mp4", xyz, false, 2},
        {"x.mp4", xyz, false, 1},
        {"z.mp4", xyz, false, std::nullopt},
        {"z.mp4", xyz, true, 0},
        {"w.mp4", xyz, false, 1},  // unknown: the second entry, not the first
        {std::nullopt, xyz, false, 1},
        {"X.mp4", xyz, false, 1},  // compared exactly, case included
        {"a.mp4", {"b.mp4"}, false, std::nullopt},
        {"a.mp4", {"b.mp4"}, true, 0},
        {"b.mp4", {"b.mp4"}, true, 0},
        {"a.mp4", {}, true, std::nullopt},
        {"a.mp4", {"a.mp4", "b.mp4", "a.mp4"}, false, 1},  // first occurrence wins
    };
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.current.value_or("<none>") + " in " + std::to_string(c.playlist.size()) +
                     (c.loop ? " looping" : ""));
        EXPECT_EQ(next_video_index(c.current, c.playlist, c.loop), c.next);
    }
}

TEST(VideoPath, JoinsFolderAndName) {
    // The separator is a wchar_t on Windows, hence the cast. A folder that already ends in a slash
    // gets no second one.
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));  // "\\" on Windows
    EXPECT_EQ(video_path("./videos", "a.mp4"), "./videos" + sep + "a.mp4");
    EXPECT_EQ(video_path("/srv/videos/", "a b.mp4"), "/srv/videos/a b.mp4");
    EXPECT_EQ(video_path("", "a.mp4"), "a.mp4");
}

}  // namespace
}  // namespace tessivo
