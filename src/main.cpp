#include <CLI/CLI.hpp>

#include <iostream>
#include <sstream>
#include <string>

#include "common/logging.h"
#include "os/memory_tuning.h"
#include "platform/instance_lock.h"
#include "platform/kiosk_startup.h"
#include "platform/log_file.h"
#include "platform/startup_notice.h"
#include "platform/tag_device.h"

namespace {

// --help, or a malformed command line: the parser's text on the usual stream,
// and before the operator too where no stream is seen. Only an error is logged.
int exit_for_command_line(const CLI::App& cli, const CLI::ParseError& e) {
    using namespace tessivo;
    std::ostringstream out, err;
    const int code = cli.exit(e, out, err);
    std::cout << out.str() << std::flush;
    std::cerr << err.str() << std::flush;
    if (code == 0) {
        show_startup_notice(StartupNotice::Usage, out.str());
        return 0;
    }
    open_log_file();
    copy_to_log_file(e.what());
    show_startup_notice(StartupNotice::Failure, err.str());
    return 2;  // the usual status of a usage error
}

// The reason on standard error, in the log and before the operator.
int fail_to_start(const tessivo::Error& error) {
    using namespace tessivo;
    const std::string line = "Error: " + error.message;
    std::cerr << line << std::endl;
    copy_to_log_file(line);  // a Windows GUI program's standard error is seen by nobody
    show_startup_notice(StartupNotice::Failure,
                        error.cause.empty() ? error.message : error.message + "\n  caused by: " + error.cause);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tessivo;
    tune_memory_allocator();
    logs::init();

    Args args;
    CLI::App cli{"RFID Video Kiosk - plays videos when tagged objects are placed on reader", "tessivo"};
    cli.add_flag("--mock", args.mock, "Enable mock mode for testing without RFID hardware");
    cli.add_option("--config", args.config, "Path to config.json (default: ./config.json)")->option_text("<CONFIG>");
    cli.add_option("--mapping", args.mapping, "Path to mapping.json (default: ./mapping.json)")
        ->option_text("<MAPPING>");
    cli.add_option("--exhibit", args.exhibit,
                   "Path to exhibit.json, the settings beyond config.json, read again with --watch (default: "
                   "./exhibit.json; none there: all of them off)")
        ->option_text("<FILE>");
    cli.add_flag("--windowed", args.windowed, "Run in windowed mode instead of fullscreen");
    cli.add_flag("--watch", args.watch,
                 "Take up changes other programs make to the config and mapping files and to the video folder "
                 "while running");
    if (tag_devices_supported())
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
    // For the tests of the media check until the exhibit file switches it
    // on; not for operators.
    cli.add_flag("--media-check", args.media_check.enabled)->group("");
    cli.add_flag("--media-check-normalize", args.media_check.normalize)->group("");
    // For the tests that must know what every frame on screen showed; not
    // for operators.
    cli.add_option("--presentation-log", args.presentation_log)->group("");
    // A malformed command line gets the parser's error and the usage text.
    cli.failure_message(CLI::FailureMessage::help);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) { return exit_for_command_line(cli, e); }
    args.metrics_interval = std::chrono::milliseconds(metrics_interval_ms);
    if (args.media_check.normalize) args.media_check.enabled = true;
    args.exhibit_named = cli.count("--exhibit") > 0;
    if (!video_pictures.empty()) args.video_pictures = video_pictures == "yuv" ? PictureKind::Yuv : PictureKind::Bgra;

    // Before the log: a second kiosk must not write into the first one's.
    const auto folder_lock = lock_working_folder();
    if (!folder_lock) return fail_to_start(folder_lock.error());
    open_log_file();

    logs::core().info("Starting Tessivo");
    if (auto ran = run_kiosk(args); !ran)
        return fail_to_start(Error::make("Failed to run application: " + ran.error().message, ran.error().cause));
    return 0;
}
