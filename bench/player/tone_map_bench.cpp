// Times the tone-map pass that turns an HDR picture into BGRA on the decoder
// side: a 2160p 10-bit 4:2:0 picture read at half its size (4K on a full-HD
// screen), and a 1080p 4:4:4 one at its own size. Plain noise would defeat
// the caches as no video does; the picture is a smooth gradient with noise.
//
// Usage: tessivo_tone_map_bench [REPEATS]
// Prints one JSON object: milliseconds to build the tables (once a video),
// and per picture (median), each case, on one thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "player/tone_map.h"
#include "player/tone_map_pass.h"

namespace {

using tessivo::HdrPlanes;

std::vector<uint16_t> plane(int width, int height, int base, int spread, std::mt19937& random) {
    std::vector<uint16_t> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uniform_int_distribution<int> noise(-8, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<uint16_t>(std::clamp(base + spread * (x + y) / (width + height) + noise(random), 64, 940));
    return samples;
}

double median_ms(const tessivo::ToneMapTables& tables, const HdrPlanes& planes, int width, int height, int repeats) {
    std::vector<uint8_t> bgra(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        tessivo::tone_map_rows(tables, planes, width, 0, height, bgra.data(), width * 4);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    std::mt19937 random(7);
    const tessivo::YuvFormat format{tessivo::YuvMatrix::Bt2020, false, 10, 2, 0};
    const tessivo::HdrSignal signal{tessivo::Transfer::Pq, true, 10.0f};
    const auto built = std::chrono::steady_clock::now();
    const auto tables = tessivo::tone_map_tables(format, signal);
    const double tables_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - built).count();
    const auto bytes = [](const std::vector<uint16_t>& p) { return reinterpret_cast<const uint8_t*>(p.data()); };

    const auto y4k = plane(3840, 2160, 100, 800, random);
    const auto u4k = plane(1920, 1080, 300, 400, random);
    const auto v4k = plane(1920, 1080, 700, -400, random);
    const HdrPlanes halved{bytes(y4k), bytes(u4k), bytes(v4k), 3840 * 2, 1920 * 2, 1920 * 2, true};
    const double halved_ms = median_ms(tables, halved, 1920, 1080, repeats);

    const auto y = plane(1920, 1080, 100, 800, random);
    const HdrPlanes full{bytes(y), bytes(u4k), bytes(v4k), 1920 * 2, 1920 * 2, 1920 * 2, false};
    const double full_ms = median_ms(tables, full, 1920, 1080, repeats);

    std::printf("{\"tables_ms\": %.2f, \"2160p_420_halved_ms\": %.2f, \"1080p_444_ms\": %.2f}\n", tables_ms, halved_ms,
                full_ms);
    return 0;
}
