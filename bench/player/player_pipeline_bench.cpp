// Plays one file through the player's decode pipeline without a display, the
// way the kiosk's frame loop pulls pictures (60 Hz), and reports CPU time and
// how many decoded pictures were shown or dropped as late.
//
// Usage: tessivo_player_bench FILE [--with-audio]
//        tessivo_player_bench FILE --cycles N
// Prints one JSON object on standard output. With --cycles, plays and stops
// the file N times without sound (each pass until its first picture is shown)
// and reports the resident set size before, after the first cycle and at the
// end, to show memory kept across play/stop.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "decoder/player_view_ffmpeg.h"
#include "os/memory_tuning.h"
#include "player/audio_sink.h"
#include "player/video_player.h"

namespace {

using namespace std::chrono_literals;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A device that pulls 1024 frames every 23.2 ms, as SDL's would.
class PacedSink : public tessivo::AudioSink {
public:
    PacedSink() : thread_([this] { run(); }) {}
    ~PacedSink() override {
        quit_ = true;
        thread_.join();
    }
    tessivo::AudioSpec spec() const override { return {}; }
    void set_mixer(Mixer mixer) override {
        std::lock_guard lock(mutex_);
        mixer_ = std::move(mixer);
    }
    void resume() override {}
    double buffered_seconds() const override { return 1024.0 / 44100.0; }
    bool lost() const override { return false; }
    bool reopen() override { return true; }

private:
    void run() {
        std::vector<float> buffer(1024 * 2);
        auto next = std::chrono::steady_clock::now();
        while (!quit_) {
            next += std::chrono::microseconds(23220);
            std::this_thread::sleep_until(next);
            std::lock_guard lock(mutex_);
            if (mixer_) mixer_(buffer.data(), 1024);
        }
    }
    std::mutex mutex_;
    Mixer mixer_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

long rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Starts `file` and waits until its first picture is ready.
tessivo::Status play_now(tessivo::VideoPlayer& player, const char* file) {
    if (auto status = player.play(file); !status.ok()) return status;
    for (;;) {
        if (auto outcome = player.take_open_outcome()) return *outcome;
        std::this_thread::sleep_for(1ms);
    }
}

int play_stop_cycles(const char* file, long cycles) {
    tessivo::VideoPlayer player(nullptr, tessivo::open_player_view);
    const long before = rss_kib();
    long after_first = 0;
    for (long i = 0; i < cycles; ++i) {
        if (auto status = play_now(player, file); !status.ok()) {
            std::fprintf(stderr, "%s\n", status.error().detailed().c_str());
            return 1;
        }
        tessivo::PlayerView& view = *player.view();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!view.take_due_frame(std::chrono::steady_clock::now())) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "no picture in cycle %ld\n", i);
                return 1;
            }
            std::this_thread::sleep_for(2ms);
        }
        player.stop();
        if (i == 0) after_first = rss_kib();
    }
    const long after = rss_kib();
    std::printf(
        "{\"file\": \"%s\", \"cycles\": %ld, \"rss_before_kib\": %ld, \"rss_after_first_kib\": %ld, "
        "\"rss_after_kib\": %ld}\n",
        file, cycles, before, after_first, after);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tessivo::tune_memory_allocator();  // as the kiosk does
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--with-audio]\n", argv[0]);
        return 2;
    }
    if (argc > 3 && std::strcmp(argv[2], "--cycles") == 0) return play_stop_cycles(argv[1], std::atol(argv[3]));
    const bool with_audio = argc > 2 && std::strcmp(argv[2], "--with-audio") == 0;
    std::unique_ptr<tessivo::AudioSink> sink;
    if (with_audio) sink = std::make_unique<PacedSink>();
    tessivo::VideoPlayer player(std::move(sink), tessivo::open_player_view);

    const double cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    if (auto status = play_now(player, argv[1]); !status.ok()) {
        std::fprintf(stderr, "%s\n", status.error().detailed().c_str());
        return 1;
    }
    tessivo::PlayerView& view = *player.view();
    long shown = 0;
    uint64_t first_serial = 0, last_serial = 0;
    auto next_tick = std::chrono::steady_clock::now();
    while (!view.take_end()) {
        if (auto frame = view.take_due_frame(std::chrono::steady_clock::now())) {
            if (shown == 0) first_serial = frame->serial;
            last_serial = frame->serial;
            ++shown;
        }
        next_tick += 16667us;
        std::this_thread::sleep_until(next_tick);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const double cpu = cpu_seconds() - cpu_before;
    player.stop();
    const long decoded = shown ? static_cast<long>(last_serial - first_serial + 1) : 0;
    std::printf(
        "{\"file\": \"%s\", \"wall_s\": %.3f, \"cpu_s\": %.3f, \"cpu_percent\": %.1f, "
        "\"shown\": %ld, \"dropped\": %ld}\n",
        argv[1], wall, cpu, 100.0 * cpu / wall, shown, decoded - shown);
    return 0;
}
