// config.json and mapping.json may be anything by the time the kiosk reads or
// saves them: a FIFO, a link to a device, a huge sparse file, or a file that
// Notepad saved with a byte-order mark.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>

#include "config/config.h"
#include "config/golden.h"
#include "config/tag_mapping_store.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::golden;
using test::ScratchFolder;

const std::string MINIMAL =
    R"({"video_directory": "v", "input_timeout_ms": 50, "playback_cooldown_ms": 2000, "admin_code_enabled": true})";
const std::string BOM = "\xEF\xBB\xBF";

// Runs `work` on another thread; one that blocks fails the test instead of hanging it.
template <class T>
T within_seconds(const std::function<T()>& work, const std::string& what) {
    auto running = std::async(std::launch::async, work);
    if (running.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not return";
        std::_Exit(1);  // the thread is stuck in a read; nothing else can end it
    }
    return running.get();
}

TEST(SettingsFileKinds, OnlyRegularFilesWithinTheLimitAreReadAtOnce) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    ScratchFolder dir;
    ASSERT_TRUE(test::make_fifo(dir.path("fifo.json")));
    fs::create_symlink("/dev/zero", dir.path("zero.json"));
    test::write_file(dir.path("sparse.json"), "");
    fs::resize_file(dir.path("sparse.json"), uint64_t{2} << 30);
    const std::pair<const char*, const char*> cases[] = {
        {"fifo.json", "Not a regular file (a FIFO)"},
        {"zero.json", "Not a regular file (a device)"},
        {"sparse.json", "File too large: 2147483648 bytes, at most 67108864"},
    };
    for (const auto& [name, cause] : cases) {
        SCOPED_TRACE(name);
        const std::string path = dir.path(name);
        const auto config = within_seconds<Result<Config>>([&] { return Config::load(path); }, "Config::load");
        ASSERT_FALSE(config.ok());
        EXPECT_EQ(config.error().message, "Failed to read config file: " + path);
        EXPECT_EQ(config.error().cause, cause);
        const auto store = within_seconds<Result<std::shared_ptr<TagMappingStore>>>(
            [&] { return TagMappingStore::open(path); }, "TagMappingStore::open");
        ASSERT_FALSE(store.ok());
        EXPECT_EQ(store.error().message, "Failed to read mapping file: " + path);
        EXPECT_EQ(store.error().cause, cause);
    }
}

// A save never puts a file in the place of a FIFO or a device: it fails as a
// read-only file's does, and the value stays in memory.
TEST(SettingsFileKinds, SavesFailRatherThanReplaceAFifo) {
    TESSIVO_SKIP_ON_WINDOWS(test::kNoFifos);
    ScratchFolder dir;
    const std::string path = dir.path("mapping.json");
    ASSERT_TRUE(test::make_fifo(path));
    auto known = std::make_shared<KnownFileContents>();
    known->remember(path, version_of("{}"));  // followed, so the save first looks at what is there
    TagMappingStore store(path);
    store.track_writes(known);
    const auto assigned = within_seconds<Status>([&] { return store.assign("0000000001", "a.mp4"); }, "assign");
    ASSERT_FALSE(assigned.ok());
    EXPECT_EQ(assigned.error().message, "Failed to write mapping file: " + path);
    EXPECT_EQ(assigned.error().cause, "Not a regular file");
    EXPECT_EQ(store.lookup("0000000001"), "a.mp4");
    const auto saved = within_seconds<Status>([&] { return Config{}.save(path); }, "save");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "Failed to write config file: " + path);
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST(SettingsFileKinds, AByteOrderMarkIsReadPastAndGoneAfterTheNextSave) {
    ScratchFolder dir;
    dir.write("config.json", BOM + MINIMAL);
    dir.write("mapping.json", BOM + R"({"0000000001": "a.mp4"})");

    auto config = Config::load(dir.path("config.json"));
    ASSERT_TRUE(config.ok()) << config.error().detailed();
    EXPECT_EQ(config->video_directory, "v");
    ASSERT_TRUE(config->save(dir.path("config.json")).ok());
    EXPECT_EQ(dir.read("config.json").substr(0, 1), "{");

    auto store = TagMappingStore::open(dir.path("mapping.json"));
    ASSERT_TRUE(store.ok()) << store.error().detailed();
    EXPECT_EQ((*store)->lookup("0000000001"), "a.mp4");
    ASSERT_TRUE((*store)->save().ok());
    EXPECT_EQ(dir.read("mapping.json"), "{\n  \"0000000001\": \"a.mp4\"\n}");
}

TEST(SettingsFileKinds, ReaderPositionsAfterAByteOrderMarkCountAsWithoutIt) {
    ScratchFolder dir;
    // The value is at column 21 and 16 of the line as it reads without the mark.
    dir.write("config.json", BOM + R"({"video_directory": 1})");
    dir.write("mapping.json", BOM + R"({"0000000001": 2})");
    const auto config = Config::load(dir.path("config.json"));
    ASSERT_FALSE(config.ok());
    EXPECT_NE(config.error().cause.find("line 1, column 21"), std::string::npos) << config.error().cause;
    const auto store = TagMappingStore::open(dir.path("mapping.json"));
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().cause.find("line 1, column 16"), std::string::npos) << store.error().cause;
    // Only at the very start: a second mark, or one later, is no whitespace.
    dir.write("config.json", BOM + BOM + MINIMAL);
    EXPECT_FALSE(Config::load(dir.path("config.json")).ok());
}

}  // namespace
}  // namespace tessivo
