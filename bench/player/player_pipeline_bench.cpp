// Plays one file through the player's decode pipeline without a display, the
// way the kiosk's frame loop pulls pictures (60 Hz), and reports CPU time and
// how many decoded pictures were shown or dropped as late.
//
// Usage: tessivo_player_bench FILE [--with-audio]
// Prints one JSON object on standard output.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "player/audio_sink.h"
#include "player/video_player.h"

namespace {

using namespace std::chrono_literals;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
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
    void pause() override {}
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--with-audio]\n", argv[0]);
        return 2;
    }
    const bool with_audio = argc > 2 && std::strcmp(argv[2], "--with-audio") == 0;
    std::unique_ptr<tessivo::AudioSink> sink;
    if (with_audio) sink = std::make_unique<PacedSink>();
    tessivo::VideoPlayer player(std::move(sink));

    const double cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    if (auto status = player.play(argv[1]); !status.ok()) {
        std::fprintf(stderr, "%s\n", status.error().detailed().c_str());
        return 1;
    }
    tessivo::PlayerView& view = *player.view();
    long shown = 0;
    uint64_t first_serial = 0, last_serial = 0;
    auto next_tick = std::chrono::steady_clock::now();
    while (view.state() == tessivo::ViewState::Playing) {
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
    std::printf("{\"file\": \"%s\", \"wall_s\": %.3f, \"cpu_s\": %.3f, \"cpu_percent\": %.1f, "
                "\"shown\": %ld, \"dropped\": %ld}\n",
                argv[1], wall, cpu, 100.0 * cpu / wall, shown, decoded - shown);
    return 0;
}
