// The saver the kill -9 torture kills: it rewrites one file crash-safely, as
// the kiosk saves its settings, as fast as it can until it is killed. Each
// version is self-checking: {"n": N, "pad": "<(N*37)%8000 x>"}, and N goes on
// from what the file holds, so a reader can tell a whole, newer version from
// anything else.
//   save_torture_saver save PATH      rewrite PATH until killed
//   save_torture_saver cleanup PATH   the kiosk's start-up cleanup; prints how many it removed
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/atomic_file.h"
#include "config/text_file.h"

namespace {

std::string version_text(long n) {
    return "{\"n\": " + std::to_string(n) + ", \"pad\": \"" + std::string(static_cast<size_t>((n * 37) % 8000), 'x') +
           "\"}";
}

long current_version(const std::string& path) {
    const auto text = tessivo::read_text_file(path);
    if (!text) return 0;
    return std::atol(text->c_str() + std::strlen("{\"n\": "));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s save|cleanup PATH\n", argv[0]);
        return 2;
    }
    const std::string path = argv[2];
    if (std::strcmp(argv[1], "cleanup") == 0) {
        std::printf("%zu\n", tessivo::remove_stale_temp_files(path));
        return 0;
    }
    for (long n = current_version(path) + 1;; ++n) {
        if (auto written = tessivo::atomic_write_file(path, version_text(n)); !written) {
            std::fprintf(stderr, "save failed: %s\n", written.error().message.c_str());
            return 1;
        }
    }
}
