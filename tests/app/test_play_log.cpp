// The play log's lines and its file: the JSON of each kind of record, the
// writer's rotation by size, and a line a power cut tore.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/play_log_line.h"
#include "app/play_log_writer.h"
#include "common/local_time.h"
#include "support/scratch_folder.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

// 2026-12-16 20:05:03.120 UTC
const WallTime kAt =
    WallTime{} + std::chrono::sys_days{std::chrono::year{2026} / 12 / 16}.time_since_epoch() + 20h + 5min + 3s + 120ms;

TEST(PlayLogLine, EachRecordIsOneJsonLineWithTheLocalOffset) {
    struct Case {
        const char* what;
        PlayLogRecord record;
        std::chrono::minutes offset;
        std::string line;
    };
    const Case cases[] = {
        {"played, east of UTC past midnight", ScanRecord{kAt, "0004567890", "intro.mp4", ScanOutcome::Played, 48ms},
         5h + 30min,
         R"({"time":"2026-12-17T01:35:03.120+05:30","event":"scan","tag":"0004567890","video":"intro.mp4",)"
         R"("outcome":"played","latency_ms":48})"},
        {"played while normalizing, the gain to a tenth of a dB",
         ScanRecord{kAt, "0004567890", "intro.mp4", ScanOutcome::Played, 48ms, 3.24}, 0min,
         R"({"time":"2026-12-16T20:05:03.120+00:00","event":"scan","tag":"0004567890","video":"intro.mp4",)"
         R"("outcome":"played","latency_ms":48,"gain_db":3.2})"},
        {"unknown tag, west of UTC", ScanRecord{kAt, "0000000009", std::nullopt, ScanOutcome::UnknownTag, std::nullopt},
         -(3h + 30min),
         R"({"time":"2026-12-16T16:35:03.120-03:30","event":"scan","tag":"0000000009","video":null,)"
         R"("outcome":"unknown_tag"})"},
        {"end of a play-next video", VideoEndRecord{kAt, std::nullopt, "b.mp4", EndReason::Ended, 12.3456}, 0min,
         R"({"time":"2026-12-16T20:05:03.120+00:00","event":"end","tag":null,"video":"b.mp4",)"
         R"("end_reason":"ended","seconds_played":12.346})"},
        {"a name that is not UTF-8",
         ScanRecord{kAt, "0000000001", "caf\xe9 \"1\".mp4", ScanOutcome::Assigned, std::nullopt}, 0min,
         R"({"time":"2026-12-16T20:05:03.120+00:00","event":"scan","tag":"0000000001",)"
         "\"video\":\"caf\xef\xbf\xbd \\\"1\\\".mp4\",\"outcome\":\"assigned\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(play_log_line(c.record, c.offset), c.line + "\n");
    }
}

// getline drops the newline and also returns a last line that has none, so a torn end of file
// shows up as a line of its own.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Adding n to 1,000,000,000 keeps the tag at ten digits, so the lines have equal length and a size
// limit can be given in lines.
ScanRecord numbered_scan(int n) {
    return ScanRecord{kAt, std::to_string(1'000'000'000 + n), "a.mp4", ScanOutcome::Played, 40ms};
}

// Undoes numbered_scan. A line that is not whole JSON makes parse throw, which fails the test.
int tag_number(const std::string& line) {
    return std::stoi(nlohmann::json::parse(line).at("tag").get<std::string>()) - 1'000'000'000;
}

TEST(PlayLogWriter, RotatesBySizeKeepingTheNewestFiles) {
    test::ScratchFolder dir;
    const std::string path = dir.path("plays.jsonl");
    const size_t line_size = play_log_line(numbered_scan(0), 0min).size();
    {
        // Three lines a file, two old files kept.
        PlayLogWriter writer(path, PlayLogLimits{.rotate_at_bytes = line_size * 3, .kept_files = 2});
        // The writer goes out of scope before the files are read, and there is no flush call here:
        // the records must be on disk once it is destroyed.
        for (int n = 0; n < 20; ++n) writer.record(numbered_scan(n));
    }
    // With two old files kept, a third would mean that rotation does not delete the oldest.
    EXPECT_FALSE(std::filesystem::exists(path + ".3"));
    // Oldest to newest: .2, .1, then the file itself; nothing lost within them.
    std::vector<int> numbers;
    for (const std::string& name : {path + ".2", path + ".1", path}) {
        const auto lines = lines_of(test::read_file(name));
        EXPECT_LE(lines.size(), 3u) << name;
        for (const auto& line : lines) numbers.push_back(tag_number(line));
    }
    // Whatever the number of lines kept, they must be the last ones written, without gap or
    // repeat: eight kept lines have to be 12 to 19 in this order.
    std::vector<int> newest;
    for (int n = 20 - static_cast<int>(numbers.size()); n < 20; ++n) newest.push_back(n);
    EXPECT_EQ(numbers, newest);
    // Two full old files of three lines and at least one line in the current file make seven.
    // Fewer would mean that files are rotated too early.
    EXPECT_GE(numbers.size(), 7u);
}

TEST(PlayLogWriter, ALineTornByAPowerCutStaysOnItsOwnLine) {
    test::ScratchFolder dir;
    const std::string path = dir.path("plays.jsonl");
    const std::string whole = play_log_line(numbered_scan(1), 0min);
    // The 25 characters end inside the time, at "2026-12-16T20:05, with no newline behind them.
    test::write_file(path, whole + whole.substr(0, 25));
    {
        PlayLogWriter writer(path);
        writer.record(numbered_scan(2));
    }
    const auto lines = lines_of(test::read_file(path));
    // The writer has to end the torn line before it appends. Otherwise the new record would be
    // glued to the fragment and be lost with it.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(tag_number(lines[0]), 1);
    EXPECT_FALSE(nlohmann::json::accept(lines[1]));
    EXPECT_EQ(tag_number(lines[2]), 2);
}

TEST(PlayLogWriter, AFolderThatCannotBeWrittenLosesLinesWithoutStoppingAndSaysHowMany) {
    test::ScratchFolder dir;
    PlayLogWriter writer(dir.path("missing/plays.jsonl"), {}, [] { return kAt; });
    writer.record(numbered_scan(1));
    writer.record(numbered_scan(2));
    writer.flush();
    std::filesystem::create_directory(dir.root() / "missing");
    writer.record(numbered_scan(3));
    writer.flush();
    const auto lines = lines_of(dir.read("missing/plays.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + "\n", lost_lines_line(kAt, 2, local_utc_offset(kAt)));
    EXPECT_EQ(tag_number(lines[1]), 3);
}

TEST(PlayLogLine, TheLostLine) {
    EXPECT_EQ(lost_lines_line(kAt, 9, 60min), R"({"time":"2026-12-16T21:05:03.120+01:00","event":"lost","lines":9})"
                                              "\n");
}

}  // namespace
}  // namespace tessivo
