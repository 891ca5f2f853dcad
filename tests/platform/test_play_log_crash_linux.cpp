// The play log as a crash and the local clock leave it: a process killed
// (SIGKILL) while it logs as fast as it can leaves only whole lines but
// possibly the last, and lines carry the zone's offset from TZ.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/play_log_writer.h"
#include "common/local_time.h"
#include "support/scratch_folder.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void log_until_killed(const std::string& path) {
    // Small files, so the kill may also land in a rotation.
    PlayLogWriter writer(path, PlayLogLimits{.rotate_at_bytes = 64 * 1024, .kept_files = 2});
    for (uint64_t n = 0;; ++n) {
        writer.record(ScanRecord{wall_now(), std::to_string(n), std::string(200, 'v'), ScanOutcome::Played, 40ms});
        if (n % 64 == 0) std::this_thread::yield();
    }
}

TEST(PlayLogCrash, KillDuringHeavyLoggingLeavesEveryCompleteLineParseable) {
    test::ScratchFolder dir;
    const std::string path = dir.path("plays.jsonl");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) log_until_killed(path);

    // Until the first file has rotated at least once, or a generous deadline.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(path + ".1") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(path + ".1")) << "nothing was logged";

    size_t parsed = 0;
    for (const std::string& name : {path + ".1", path}) {
        const std::string text = test::read_file(name);
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof() && text.back() != '\n') break;  // the last line may be torn
            EXPECT_TRUE(nlohmann::json::accept(line)) << name << ": " << line;
            ++parsed;
        }
    }
    EXPECT_GT(parsed, 100u);
}

TEST(LocalTime, OffsetFollowsTheTimeZone) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    const WallTime at = WallClock::now();
    for (const auto& [zone, offset] : {std::pair{"IST-5:30", 330}, std::pair{"NST3:30", -210}, std::pair{"UTC0", 0}}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(local_utc_offset(at).count(), offset) << zone;
    }
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace tessivo
