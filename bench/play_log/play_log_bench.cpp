// What the play log costs. On the UI thread: one record() per scan, median
// and worst of many, at a visitor's pace (the writer idle) and in a burst
// (the writer busy). On the writer thread: one line appended alone, and
// appended then synced, which is what keeps a line through a power cut.
//   tessivo_play_log_bench [FOLDER [LINES]]   (default: a folder in /var/tmp, 300 lines)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/play_log_line.h"
#include "app/play_log_writer.h"
#include "os/append_only_file.h"

namespace {

using namespace tessivo;
using Micros = std::chrono::duration<double, std::micro>;

struct Spread {
    double median = 0, p99 = 0, worst = 0;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v[v.size() * 99 / 100], v.back()};
}

ScanRecord scan(int n) {
    return ScanRecord{wall_now(), std::to_string(1'000'000'000 + n), "a video of the museum.mp4", ScanOutcome::Played,
                      Millis(48)};
}

Spread time_records(const std::string& path, int lines, std::chrono::microseconds pause) {
    std::filesystem::remove(path);
    PlayLogWriter writer(path);
    std::vector<double> took;
    for (int n = 0; n < lines; ++n) {
        const auto start = std::chrono::steady_clock::now();
        writer.record(scan(n));
        took.push_back(Micros(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(pause);
    }
    writer.flush();
    return spread(took);
}

Spread time_appends(const std::string& path, int lines, bool sync) {
    std::filesystem::remove(path);
    auto file = AppendOnlyFile::open(path);
    if (!file) {
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), file.error().message.c_str());
        std::exit(1);
    }
    std::vector<double> took;
    for (int n = 0; n < lines; ++n) {
        const std::string line = play_log_line(scan(n), std::chrono::minutes(0));
        const auto start = std::chrono::steady_clock::now();
        if (!(*file)->append(line) || (sync && !(*file)->sync())) std::exit(1);
        took.push_back(Micros(std::chrono::steady_clock::now() - start).count());
    }
    return spread(took);
}

void print(const char* what, const Spread& s) {
    std::printf("%-52s median %9.1f us  p99 %9.1f us  worst %9.1f us\n", what, s.median, s.p99, s.worst);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/var/tmp/tessivo-play-log-bench";
    const int lines = argc > 2 ? std::atoi(argv[2]) : 300;
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/plays.jsonl";
    print("UI thread: record(), one scan every 20 ms", time_records(path, lines, std::chrono::milliseconds(20)));
    print("UI thread: record(), a burst (writer busy)", time_records(path, lines, std::chrono::microseconds(0)));
    print("writer: one line appended", time_appends(path, lines, false));
    print("writer: one line appended and synced (fdatasync)", time_appends(path, lines, true));
    std::filesystem::remove_all(folder);
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}
