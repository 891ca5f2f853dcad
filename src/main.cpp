#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "common/logging.h"
#include "common/memory_tuning.h"
#include "platform/kiosk_startup.h"
#include "platform/log_file.h"

int main(int argc, char** argv) {
    using namespace tessivo;
    tune_memory_allocator();
    logs::init();
    open_log_file();

    Args args;
    CLI::App cli{"RFID Video Kiosk - plays videos when tagged objects are placed on reader", "tessivo"};
    cli.add_flag("--mock", args.mock, "Enable mock mode for testing without RFID hardware");
    cli.add_option("--config", args.config, "Path to config.json (default: ./config.json)")->option_text("<CONFIG>");
    cli.add_option("--mapping", args.mapping, "Path to mapping.json (default: ./mapping.json)")
        ->option_text("<MAPPING>");
    cli.add_flag("--windowed", args.windowed, "Run in windowed mode instead of fullscreen");
    cli.add_flag("--watch", args.watch,
                 "Take up changes other programs make to the config and mapping files and to the video folder "
                 "while running");
    cli.add_option("--reader", args.reader,
                   "Read tags from this input device (/dev/input/...) alone, whatever has the focus")
        ->option_text("<DEVICE>");
    cli.add_option("--play-log", args.play_log,
                   "Append a JSON line per tag scan and per end of a video to this file (default: ./plays.jsonl; "
                   "\"\" turns it off)")
        ->option_text("<FILE>");
    cli.add_option("--metrics", args.metrics,
                   "Rewrite this file every 15 s with metrics in the Prometheus text format (for node_exporter's "
                   "textfile collector)")
        ->option_text("<FILE>");
    // For the tests, which cannot wait 15 s for each rewrite; not for operators.
    int64_t metrics_interval_ms = args.metrics_interval.count();
    cli.add_option("--metrics-interval-ms", metrics_interval_ms)
        ->check(CLI::Range(int64_t{10}, int64_t{3'600'000}))
        ->group("");
    // For the tests of the other kind of video picture than the renderer's
    // own; not for operators.
    std::string video_pictures;
    cli.add_option("--video-pictures", video_pictures)->check(CLI::IsMember({"bgra", "yuv"}))->group("");
    // A malformed command line gets the parser's error and the usage text on
    // standard error, and 2, the usual status of a usage error.
    cli.failure_message(CLI::FailureMessage::help);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) { return cli.exit(e) == 0 ? 0 : 2; }
    args.metrics_interval = std::chrono::milliseconds(metrics_interval_ms);
    if (!video_pictures.empty()) args.video_pictures = video_pictures == "yuv" ? PictureKind::Yuv : PictureKind::Bgra;

    logs::core().info("Starting Tessivo");
    if (auto ran = run_kiosk(args); !ran) {
        const std::string line = "Error: Failed to run application: " + ran.error().message;
        std::cerr << line << std::endl;
        copy_to_log_file(line);  // a Windows GUI program's standard error is seen by nobody
        return 1;
    }
    return 0;
}
