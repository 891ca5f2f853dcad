/*
 * Checks that queued config saves reach the disk in order and that a waiting save reports its own
 * outcome. Each test writes one file in a scratch folder and reads it back after the saver was
 * destroyed, flushed or asked to save at once.
 */
#include "config/config_saver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "support/scratch_folder.h"

namespace tessivo {
namespace {

using test::ScratchFolder;

// Many quick saves: the file ends with the last one, written whole, and
// nothing is left beside it, also when the saver goes away right after.
TEST(ConfigSaver, ABurstEndsWithTheLastTextOnDisk) {
    ScratchFolder folder;
    const std::string path = folder.path("config.json");
    for (const int burst : {1, 20, 500}) {
        auto saver = std::make_unique<ConfigSaver>();
        for (int i = 1; i <= burst; ++i) saver->save_later(path, "{\"n\": " + std::to_string(i) + "}");
        // Destroying the saver has to finish the pending save first; otherwise the read below
        // could find an older text or no file.
        saver.reset();
        EXPECT_EQ(folder.read("config.json"), "{\"n\": " + std::to_string(burst) + "}");
        EXPECT_EQ(folder.entry_count(), 1u);
    }
}

TEST(ConfigSaver, SaveNowWaitsForItsOwnWriteAndReturnsItsResult) {
    ScratchFolder folder;
    const std::string path = folder.path("config.json");
    ConfigSaver saver;
    saver.save_later(path, "older");
    ASSERT_TRUE(saver.save_now(path, "newer").ok());
    EXPECT_EQ(folder.read("config.json"), "newer");

    ::chmod(path.c_str(), 0444);
    // The file is read-only here, so the write fails, and the previous content must survive it.
    const Status failed = saver.save_now(path, "refused");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "Failed to write config file: " + path);
    EXPECT_EQ(failed.error().cause, "Permission denied");
    EXPECT_EQ(folder.read("config.json"), "newer");

    ::chmod(path.c_str(), 0644);
    saver.save_later(path, "later");
    saver.flush();
    EXPECT_EQ(folder.read("config.json"), "later");
}

}  // namespace
}  // namespace tessivo
