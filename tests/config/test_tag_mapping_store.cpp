/*
 * Tests the tag-to-video table both as text and as a store backed by a file. The text tests call
 * serialize_mappings and parse_mappings directly; the store tests open a file in a scratch folder,
 * change the table and compare memory with disk. Changes apply to memory first and then the whole
 * table is written, so after a failed write the two differ on purpose. The last test shares one
 * store between reader threads and a writer.
 */
#include "config/tag_mapping_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "config/golden.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using test::golden;
using test::read_file;
using test::ScratchFolder;

// Reports an unreadable file with EXPECT and returns an empty table, because a fatal ASSERT cannot
// be used in a function that returns a value. The caller's comparison then usually fails as well.
std::unordered_map<std::string, std::string> file_table(const std::string& path) {
    auto table = parse_mappings(read_file(path));
    EXPECT_TRUE(table.ok()) << table.error().message;
    return table.ok() ? *table : std::unordered_map<std::string, std::string>{};
}

// An empty table is "{}" on a single line. Otherwise each entry has its own line, indented by two
// spaces, and no newline follows the closing brace.
TEST(MappingWrittenForm, EmptyTableAndEntriesWithEscapes) {
    EXPECT_EQ(*serialize_mappings({}), "{}");
    const auto text = serialize_mappings({{"0004567890", "Intro Film.mp4"}, {"tag \"quoted\"\\", "\xC3\x84\\b\n.mov"}});
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, golden("mappings_two_entries.json"));
    EXPECT_EQ(*serialize_mappings({{"1", "a.mp4"}}), "{\n  \"1\": \"a.mp4\"\n}");
}

TEST(MappingWrittenForm, TextsThatAreNotUtf8CannotBeSerialised) {
    // One pair has a bad tag, the other a bad video name. ED A0 80 looks like a well-formed
    // three-byte sequence but encodes a surrogate, which UTF-8 forbids. A valid entry comes first,
    // so a single bad one must fail the whole text.
    for (const auto& pair : {TagMappingStore::Pair{"\xFF", "a.mp4"}, TagMappingStore::Pair{"1", "a\xED\xA0\x80.mp4"}}) {
        const auto text = serialize_mappings({{"0", "ok.mp4"}, pair});
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().message, "Failed to serialize mappings");
    }
}

TEST(MappingReading, ValidFiles) {
    using Table = std::unordered_map<std::string, std::string>;
    // Here a repeated tag is legal and the last entry wins, whereas the config reader refuses
    // duplicate keys. Tags are not trimmed: " 1", "1 " and the empty text are three separate keys.
    const std::pair<std::string, Table> cases[] = {
        {"{}", {}},
        {" \n{ }\t\n", {}},
        {golden("mappings_two_entries.json"),
         {{"0004567890", "Intro Film.mp4"}, {"tag \"quoted\"\\", "\xC3\x84\\b\n.mov"}}},
        {R"({"1": "first.mp4", "2": "b.mp4", "1": "later.mp4"})", {{"1", "later.mp4"}, {"2", "b.mp4"}}},
        {R"({" 1": "a.mp4", "1 ": "b.mp4", "": "c.mp4"})", {{" 1", "a.mp4"}, {"1 ", "b.mp4"}, {"", "c.mp4"}}},
    };
    for (const auto& [text, expected] : cases) {
        const auto table = parse_mappings(text);
        ASSERT_TRUE(table.ok()) << text << ": " << table.error().message;
        EXPECT_EQ(*table, expected) << text;
    }
}

TEST(MappingReading, InvalidFiles) {
    const std::string cases[] = {
        "",
        "[]",
        R"(["1", "a.mp4"])",
        "\"a.mp4\"",
        "null",
        R"({"1": 5})",
        R"({"1": null})",
        R"({"1": {"video": "a.mp4"}})",
        R"({"1": ["a.mp4"]})",
        R"({"1": "a.mp4"} {})",
        R"({"1": "a.mp4"},)",
        R"({"1": "a.mp4",})",
        // Every value must be a text, even one that a later entry replaces.
        R"({"1": 5, "1": "a.mp4"})",
    };
    for (const auto& text : cases) {
        const auto table = parse_mappings(text);
        EXPECT_FALSE(table.ok()) << text;
    }
    const auto table = parse_mappings("{\n  \"1\": \"a.mp4\",\n  \"2\": 7\n}");
    ASSERT_FALSE(table.ok());
    EXPECT_EQ(table.error().message, "invalid type for \"2\": expected a string, found integer 7 at line 3, column 8");
}

// Opening a path with no file succeeds and writes "{}" at once, without waiting for the first
// assignment.
TEST(TagMappingStore, MissingFileIsCreatedEmpty) {
    ScratchFolder dir;
    const auto store = TagMappingStore::open(dir.path("mapping.json"));
    ASSERT_TRUE(store.ok()) << store.error().detailed();
    EXPECT_TRUE((*store)->snapshot().empty());
    EXPECT_EQ((*store)->path(), dir.path("mapping.json"));
    EXPECT_EQ(dir.read("mapping.json"), "{}");
}

TEST(TagMappingStore, OpenFailuresNameThePathAsGiven) {
    ScratchFolder dir;
    std::filesystem::create_directory(dir.path("folder.json"));
    // E9 is Latin-1, not UTF-8. This counts as a failure to read, so the message differs from that
    // for valid text of the wrong shape.
    dir.write("latin1.json", "{\"1\": \"Vid\xE9o.mp4\"}");
    dir.write("array.json", "[]");
    dir.write("number.json", R"({"0001234567": 3})");
    const std::pair<std::string, std::string> cases[] = {
        {"missing/mapping.json", "Failed to create mapping file: "},
        {"folder.json", "Failed to read mapping file: "},
        {"latin1.json", "Failed to read mapping file: "},
        {"array.json", "Failed to parse mapping file: "},
        {"number.json", "Failed to parse mapping file: "},
    };
    for (const auto& [name, message] : cases) {
        // The doubled slash shows that the error repeats the path exactly as passed in; a
        // normalised path would have one slash and fail the comparison.
        const std::string path = dir.root().string() + "//" + name;
        const auto store = TagMappingStore::open(path);
        ASSERT_FALSE(store.ok()) << name;
        EXPECT_EQ(store.error().message, message + path);
        EXPECT_FALSE(store.error().cause.empty()) << name;
    }
    // An invalid file is never replaced or emptied.
    EXPECT_EQ(dir.read("array.json"), "[]");
    EXPECT_EQ(dir.read("number.json"), R"({"0001234567": 3})");
}

// Tags are compared character by character: a change of case, a space at either end or a missing
// last digit finds nothing.
TEST(TagMappingStore, LookupIsExactAndCaseSensitive) {
    ScratchFolder dir;
    dir.write("mapping.json", R"({"00ab12cd34": "a.mp4"})");
    const auto store = TagMappingStore::open(dir.path("mapping.json"));
    ASSERT_TRUE(store.ok()) << store.error().detailed();
    EXPECT_EQ((*store)->lookup("00ab12cd34"), "a.mp4");
    for (const char* other : {"00AB12CD34", " 00ab12cd34", "00ab12cd34 ", "00ab12cd3", ""})
        EXPECT_EQ((*store)->lookup(other), std::nullopt) << other;
}

TEST(TagMappingStore, AssignReplacesAndRemoveRewritesTheFile) {
    ScratchFolder dir;
    const std::string path = dir.path("mapping.json");
    // The file holds tag 1 twice. The later entry wins on opening, and the first save must then
    // drop the other.
    dir.write("mapping.json", R"({"1": "a.mp4", "2": "a.mp4", "1": "b.mp4"})");
    auto store = *TagMappingStore::open(path);
    EXPECT_EQ(store->lookup("1"), "b.mp4");

    ASSERT_TRUE(store->assign("1", "c.mp4").ok());
    EXPECT_EQ(store->lookup("1"), "c.mp4");
    EXPECT_EQ(file_table(path), (std::unordered_map<std::string, std::string>{{"1", "c.mp4"}, {"2", "a.mp4"}}));
    const std::string written = dir.read("mapping.json");
    // Two entries give three line ends: after the opening brace and after each entry. A tag kept
    // twice would give four.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3);  // the tag is written once

    dir.write("mapping.json", "edited by hand");
    // Removing an unknown tag succeeds and still writes the file. The table comes from memory, so
    // text put into the file while the store is open is overwritten, not merged.
    ASSERT_TRUE(store->remove("no such tag").ok());
    EXPECT_EQ(file_table(path), (std::unordered_map<std::string, std::string>{{"1", "c.mp4"}, {"2", "a.mp4"}}));

    ASSERT_TRUE(store->remove("1").ok());
    ASSERT_TRUE(store->remove("2").ok());
    EXPECT_TRUE(store->snapshot().empty());
    EXPECT_EQ(dir.read("mapping.json"), "{}");

    const auto reopened = TagMappingStore::open(path);
    ASSERT_TRUE(reopened.ok());
    EXPECT_TRUE((*reopened)->snapshot().empty());
}

TEST(TagMappingStore, ReadOnlyFileKeepsChangesInMemory) {
    ScratchFolder dir;
    const std::string path = dir.path("mapping.json");
    dir.write("mapping.json", R"({"1": "a.mp4"})");
    ::chmod(path.c_str(), 0444);
    auto store = *TagMappingStore::open(path);
    EXPECT_EQ(store->lookup("1"), "a.mp4");

    // The assignment fails because the file is read-only, yet the new pair must be visible to
    // lookup afterwards. Callers therefore cannot take an error to mean that nothing changed.
    const auto assigned = store->assign("2", "b.mp4");
    ASSERT_FALSE(assigned.ok());
    EXPECT_EQ(assigned.error().message, "Failed to write mapping file: " + path);
    EXPECT_EQ(assigned.error().cause, "Permission denied");
    EXPECT_EQ(store->lookup("2"), "b.mp4");

    const auto removed = store->remove("1");
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().message, "Failed to write mapping file: " + path);
    EXPECT_EQ(store->lookup("1"), std::nullopt);

    // Neither failed save may alter the old content or leave a temporary file beside it.
    EXPECT_EQ(dir.read("mapping.json"), R"({"1": "a.mp4"})");
    EXPECT_EQ(dir.entry_count(), 1u);
}

// The name cannot be turned into JSON, so the save fails before touching the file, which keeps the
// "{}" written on opening. Memory accepts the name all the same, as after a failed write.
TEST(TagMappingStore, UnserialisableVideoNameStaysInMemory) {
    ScratchFolder dir;
    auto store = *TagMappingStore::open(dir.path("mapping.json"));
    const auto assigned = store->assign("1", "bad\xFF.mp4");
    ASSERT_FALSE(assigned.ok());
    EXPECT_EQ(assigned.error().message, "Failed to serialize mappings");
    EXPECT_EQ(store->lookup("1"), "bad\xFF.mp4");
    EXPECT_EQ(dir.read("mapping.json"), "{}");
}

TEST(TagMappingStore, SymlinkedFileStaysALink) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    ScratchFolder dir;
    dir.write("real.json", "{}");
    ::chmod(dir.path("real.json").c_str(), 0640);
    // The relative target is resolved against the folder of the link. Saving must go through the
    // link: renaming a new file over it would leave real.json stale and turn the link into a plain
    // file. The target's mode 0640 must survive too.
    std::filesystem::create_symlink("real.json", dir.path("mapping.json"));
    auto store = *TagMappingStore::open(dir.path("mapping.json"));
    ASSERT_TRUE(store->assign("1", "a.mp4").ok());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("mapping.json")));
    EXPECT_EQ(dir.read("real.json"), "{\n  \"1\": \"a.mp4\"\n}");
    EXPECT_EQ(test::mode_of(dir.path("real.json")), 0640u);
}

// Readers on other threads always see a consistent table while one thread
// assigns and removes; the file ends up matching the final table.
TEST(TagMappingStore, SharedBetweenThreads) {
    ScratchFolder dir;
    auto store = *TagMappingStore::open(dir.path("mapping.json"));
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                // Every video name is derived from its tag, so a reader can check any snapshot
                // without knowing how far the writer has got.
                for (const auto& [tag, video] : store->snapshot()) EXPECT_EQ(video, "v" + tag + ".mp4");
                // The tag may be absent at this moment: at i = 3 the writer assigns tag 3 and then
                // removes it, since 3 % 7 and 3 % 5 are both 3.
                if (const auto video = store->lookup("3")) { EXPECT_EQ(*video, "v3.mp4"); }
            }
        });
    }
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(store->assign(std::to_string(i % 7), "v" + std::to_string(i % 7) + ".mp4").ok());
        if (i % 3 == 0) { ASSERT_TRUE(store->remove(std::to_string(i % 5)).ok()); }
    }
    // Must come before the joins, since the readers loop until they see it. They use the store and
    // the flag by reference, so both have to outlive them.
    done = true;
    for (auto& t : readers) t.join();
    const auto snapshot = store->snapshot();
    EXPECT_EQ(file_table(dir.path("mapping.json")),
              (std::unordered_map<std::string, std::string>(snapshot.begin(), snapshot.end())));
}

}  // namespace
}  // namespace tessivo
