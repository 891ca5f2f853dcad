// The play log on a disk that fills up and frees again: a small tmpfs of its
// own (mounting needs root; elsewhere the test skips).
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/play_log_writer.h"
#include "support/scratch_folder.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

class SmallDisk {
public:
    SmallDisk() : mounted_(::mount("tessivo-test", dir_.root().c_str(), "tmpfs", 0, "size=64k") == 0) {}
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.root().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    std::string path(const std::string& name) const { return dir_.path(name); }
    // Takes every free byte (the last page of a file may still hold some).
    void fill() {
        std::ofstream out(path("filler"), std::ios::binary);
        const std::string block(512, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {}
    }
    void free_space() { std::filesystem::remove(path("filler")); }

private:
    test::ScratchFolder dir_;
    bool mounted_;
};

ScanRecord scan(int n) {
    return ScanRecord{WallTime{} + 24h * 365 * 57, std::to_string(1'000'000'000 + n), "a.mp4", ScanOutcome::Played,
                      40ms};
}

TEST(PlayLogWriter, AFullDiskTearsNoLineAndTheLinesLostAreCounted) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string path = disk.path("plays.jsonl");
    constexpr int kScans = 60;  // more than fit in the file's last free page
    {
        PlayLogWriter writer(path);
        writer.record(scan(0));
        writer.flush();
        disk.fill();
        for (int n = 1; n <= kScans; ++n) writer.record(scan(n));
        writer.flush();
        disk.free_space();
        writer.record(scan(kScans + 1));
    }
    std::istringstream in(test::read_file(path));
    int scans = 0;
    int next_expected = 0;
    uint64_t lost = 0;
    for (std::string line; std::getline(in, line);) {
        ASSERT_TRUE(nlohmann::json::accept(line)) << "a torn line: " << line;
        const auto json = nlohmann::json::parse(line);
        if (json.at("event") == "lost") {
            lost = json.at("lines").get<uint64_t>();
            next_expected = kScans + 1;
            continue;
        }
        // Scans in order, none missing but those the lost line counts.
        EXPECT_EQ(std::stoi(json.at("tag").get<std::string>()) - 1'000'000'000, next_expected) << line;
        ++next_expected;
        ++scans;
    }
    EXPECT_GT(lost, 0u) << "the disk was full";
    EXPECT_EQ(scans + static_cast<int>(lost), kScans + 2);
    EXPECT_EQ(test::read_file(path).back(), '\n');
}

}  // namespace
}  // namespace tessivo
