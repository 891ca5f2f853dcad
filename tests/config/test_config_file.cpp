#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "config/config.h"
#include "config/golden.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using test::golden;
using test::ScratchFolder;

// These keys are enough for a load; no_admin.json below lacks only admin_code_enabled and is
// refused. The closing brace has to stay the last character, because one test cuts it off to
// append more keys.
const std::string MINIMAL =
    R"({"video_directory": "v", "input_timeout_ms": 50, "playback_cooldown_ms": 2000, "admin_code_enabled": true})";

TEST(ConfigFile, MissingFileIsCreatedWithTheDefaults) {
    ScratchFolder dir;
    const auto loaded = Config::load(dir.path("config.json"));
    ASSERT_TRUE(loaded.ok()) << loaded.error().detailed();
    EXPECT_EQ(*loaded, Config{});
    EXPECT_EQ(dir.read("config.json"), golden("default_config.json"));
    if (!test::kWindows) {
        EXPECT_EQ(
            test::mode_of(dir.path("config.json")), 0666u & ~[] {
                const auto mask = ::umask(0);
                ::umask(mask);
                return static_cast<unsigned>(mask);
            }());
    }
}

TEST(ConfigFile, MissingFileThatCannotBeCreatedFailsWithTheWriteError) {
    ScratchFolder dir;
    const std::string path = dir.path("no-such-folder/./config.json");
    // Defaults that cannot be stored make the load fail; they are not returned as if all were
    // well.
    const auto loaded = Config::load(path);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message, "Failed to write config file: " + path);
    EXPECT_EQ(loaded.error().cause, "No such file or directory");
}

TEST(ConfigFile, UnreadableOrInvalidFilesFailAndAreLeftAlone) {
    ScratchFolder dir;
    std::filesystem::create_directory(dir.path("folder.json"));
    // In UTF-8 the byte E9 must be followed by two continuation bytes, and "o" is not one. Such
    // text is reported as a read failure, before any parsing.
    dir.write("latin1.json", "{\"video_directory\": \"Vid\xE9os\"}");
    dir.write("empty.json", "");
    dir.write("no_admin.json", R"({"video_directory": "v", "input_timeout_ms": 50, "playback_cooldown_ms": 2000})");
    const std::pair<std::string, std::string> cases[] = {
        {"folder.json", "Failed to read config file: "},
        {"latin1.json", "Failed to read config file: "},
        {"empty.json", "Failed to parse config file: "},
        {"no_admin.json", "Failed to parse config file: "},
    };
    for (const auto& [name, message] : cases) {
        // The path exactly as given, not normalised.
        const std::string path = dir.root().string() + "/./" + name;
        const auto loaded = Config::load(path);
        ASSERT_FALSE(loaded.ok()) << name;
        EXPECT_EQ(loaded.error().message, message + path);
        EXPECT_FALSE(loaded.error().cause.empty()) << name;
    }
    // Only a missing file is filled with defaults; an empty one is a parse error and stays empty.
    EXPECT_EQ(dir.read("empty.json"), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("folder.json")));
    EXPECT_EQ(dir.entry_count(), 4u);
}

TEST(ConfigFile, ParseErrorCarriesTheReaderMessageAsCause) {
    ScratchFolder dir;
    dir.write("config.json", "{\n  \"video_directory\": 1\n}");
    const auto loaded = Config::load(dir.path("config.json"));
    ASSERT_FALSE(loaded.ok());
    // Counting from 1, two spaces, the 17 characters of the quoted key, a colon and a space fill
    // columns 1 to 21, so column 22 is the value 1 itself and not its key.
    EXPECT_NE(loaded.error().cause.find("line 2, column 22"), std::string::npos) << loaded.error().cause;
}

TEST(ConfigFile, UnknownKeysDisappearAtTheNextSave) {
    ScratchFolder dir;
    const std::string path = dir.path("config.json");
    // One unknown key sits at the top level and one inside the known logo section; neither may
    // stop the load.
    dir.write("config.json", MINIMAL.substr(0, MINIMAL.size() - 1) + R"(, "volume": 11, "logo": {"tint": 1}})");
    auto loaded = Config::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().detailed();
    // The other values in MINIMAL already equal the defaults, so this change makes the saved file
    // match the default golden file.
    loaded->video_directory = "./videos";
    ASSERT_TRUE(loaded->save(path).ok());
    EXPECT_EQ(dir.read("config.json"), golden("default_config.json"));
}

TEST(ConfigFile, SavedRecordLoadsBackEqual) {
    ScratchFolder dir;
    Config c;
    // 0.35 has no exact binary form, so the digits written must read back to the same float. The
    // video order is deliberately unsorted, to show that it is kept.
    c.logo.opacity = 0.35f;
    c.playback.video_order = {"b.mp4", "a.mp4"};
    c.playback.end_behavior = EndBehavior::HoldLastFrame;
    ASSERT_TRUE(c.save(dir.path("config.json")).ok());
    const auto loaded = Config::load(dir.path("config.json"));
    ASSERT_TRUE(loaded.ok()) << loaded.error().detailed();
    EXPECT_EQ(*loaded, c);
}

TEST(ConfigFile, ReadOnlyFileLoadsButEverySaveFailsAndLeavesItUnchanged) {
    ScratchFolder dir;
    const std::string path = dir.path("config.json");
    dir.write("config.json", MINIMAL);
    ::chmod(path.c_str(), 0444);

    // Loading needs no write permission and the record can still be changed in memory; only the
    // save fails.
    auto loaded = Config::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().detailed();
    loaded->mock_mode = true;
    const auto saved = loaded->save(path);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "Failed to write config file: " + path);
    EXPECT_EQ(saved.error().cause, "Permission denied");
    EXPECT_EQ(dir.read("config.json"), MINIMAL);
    EXPECT_EQ(test::mode_of(path), 0444u);
    EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(ConfigFile, UnserialisableRecordIsNotWritten) {
    ScratchFolder dir;
    dir.write("config.json", MINIMAL);
    Config c;
    // C0 AF is an overlong form of "/" and not valid UTF-8. The record is turned into text before
    // the file is touched, so the old content survives.
    c.logo.path = "\xC0\xAF";
    const auto saved = c.save(dir.path("config.json"));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "Failed to serialize config");
    EXPECT_EQ(dir.read("config.json"), MINIMAL);
}

TEST(ConfigFile, SymlinkedConfigStaysALinkAndKeepsItsTargetsMode) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoSymlinks);
    ScratchFolder dir;
    std::filesystem::create_directory(dir.path("real"));
    dir.write("real/config.json", MINIMAL);
    ::chmod(dir.path("real/config.json").c_str(), 0600);
    std::filesystem::create_symlink("real/config.json", dir.path("config.json"));

    ASSERT_TRUE(Config{}.save(dir.path("config.json")).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("config.json")));
    EXPECT_EQ(dir.read("real/config.json"), golden("default_config.json"));
    // A file created afresh would get its mode from the umask, commonly 0644, and open a private
    // config to other users.
    EXPECT_EQ(test::mode_of(dir.path("real/config.json")), 0600u);
}

}  // namespace
}  // namespace tessivo
