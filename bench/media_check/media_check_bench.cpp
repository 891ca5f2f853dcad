// Times the media check of each file given, on one core: once without and
// once with the loudness measurement. Prints one line per file and pass:
//   <file> <check|check+loudness> <seconds> <declared duration> <times real time>
#include <chrono>
#include <cstdio>
#include <string>

#include "decoder/media_probe.h"

int main(int argc, char** argv) {
    using namespace tessivo;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    const KeepChecking always = [] { return true; };
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const bool measure : {false, true}) {
            const auto began = std::chrono::steady_clock::now();
            const MediaCheck result = check_media_file(argv[i], measure, always);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            if (!result.playable || (measure && !result.loudness)) {
                std::fprintf(stderr, "%s: %s\n", argv[i], result.reason.c_str());
                ++failed;
            }
            std::printf("%s %s %.3f %.1f %.0f\n", argv[i], measure ? "check+loudness" : "check", took,
                        result.duration_seconds, result.duration_seconds / took);
        }
    }
    return failed == 0 ? 0 : 1;
}
