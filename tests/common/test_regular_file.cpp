// Whatever sits at a path the kiosk reads whole (its settings, its logo), the
// read returns at once: a regular file within the size limit gives its bytes,
// anything else a reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "os/regular_file.h"
#include "os/utf8_path.h"
#include "support/scratch_folder.h"
#include "support/test_os.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The read on another thread, so a read that blocks fails the test instead of hanging it.
Result<std::string> read_within_seconds(const std::string& path, uint64_t max_bytes) {
    auto reading = std::async(std::launch::async, [=] { return read_regular_file(path, max_bytes); });
    if (reading.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << path << " did not return";
        // Unblocks a read waiting for a FIFO's writer, so the test can end.
        test::write_file(path, "");
        std::_Exit(1);
    }
    return reading.get();
}

TEST(RegularFile, RegularFilesWithinTheLimitAreReadWholeAndLinksFollowed) {
    test::ScratchFolder dir;
    dir.write("small.json", "{\"a\": 1}");
    dir.write("at-limit.bin", std::string(1000, 'x'));
    dir.write("empty", "");
    EXPECT_EQ(read_within_seconds(dir.path("small.json"), 1000).value(), "{\"a\": 1}");
    EXPECT_EQ(read_within_seconds(dir.path("at-limit.bin"), 1000)->size(), 1000u);
    EXPECT_EQ(read_within_seconds(dir.path("empty"), 1000).value(), "");
    if (!test::kWindows) {
        fs::create_symlink(dir.path("small.json"), dir.path("link.json"));
        EXPECT_EQ(read_within_seconds(dir.path("link.json"), 1000).value(), "{\"a\": 1}");
    }
}

TEST(RegularFile, EverythingElseIsRefusedAtOnceWithItsReason) {
    test::ScratchFolder dir;
    dir.write("over-limit.bin", std::string(1001, 'x'));
    fs::create_directory(dir.path("folder"));
    struct Case {
        std::string name;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"over-limit.bin", "File too large: 1001 bytes, at most 1000"},
        {"folder", "Is a directory"},
        {"missing", "No such file or directory"},
    };
    if (!test::kWindows) {
        ASSERT_TRUE(test::make_fifo(dir.path("fifo")));
        fs::create_symlink("/dev/zero", dir.path("zero"));
        fs::create_symlink(dir.path("fifo"), dir.path("link-to-fifo"));
        // 2 GB that take no disk: refused by its size, never read.
        test::write_file(dir.path("sparse"), "");
        fs::resize_file(dir.path("sparse"), uint64_t{2} << 30);
        cases.push_back({"fifo", "Not a regular file (a FIFO)"});
        cases.push_back({"link-to-fifo", "Not a regular file (a FIFO)"});
        cases.push_back({"zero", "Not a regular file (a device)"});
        cases.push_back({"sparse", "File too large: 2147483648 bytes, at most 1000"});
    }
    if (test::kWindows) {
        // A device name opens anywhere on Windows; it is refused by its type.
        const auto device = read_within_seconds("NUL", 1000);
        ASSERT_FALSE(device.ok());
        EXPECT_EQ(device.error().message, "Not a regular file (a device)");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_within_seconds(dir.path(c.name), 1000);
        ASSERT_FALSE(read.ok());
        if (test::kWindows && c.name == "missing") continue;  // the system's own words
        EXPECT_EQ(read.error().message, c.reason);
    }
}

// One check for every "is there a video (or a settings file) at this path":
// anything that can be looked up is there, symlinks followed.
TEST(FileExists, AnythingWhoseMetadataCanBeQueriedIsThere) {
    test::ScratchFolder dir;
    dir.write("a.mp4", "");
    fs::create_directory(dir.path("folder"));
    const std::string greek = dir.path("") + "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac.mp4";
    std::ofstream(path_from_utf8(greek)) << "";
    struct Case {
        std::string path;
        bool there;
    };
    std::vector<Case> cases = {
        {dir.path("a.mp4"), true},     {dir.path("folder"), true},      {greek, true},
        {dir.path("gone.mp4"), false}, {dir.path("gone/a.mp4"), false}, {"", false},
    };
    if (!test::kWindows) {
        fs::create_symlink(dir.path("a.mp4"), dir.path("link.mp4"));
        fs::create_symlink(dir.path("gone.mp4"), dir.path("dangling.mp4"));
        cases.push_back({dir.path("link.mp4"), true});
        cases.push_back({dir.path("dangling.mp4"), false});
    }
    for (const Case& c : cases) EXPECT_EQ(file_exists(c.path), c.there) << c.path;
}

}  // namespace
}  // namespace tessivo
