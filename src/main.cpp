#include <CLI/CLI.hpp>

#include <iostream>

#include "common/logging.h"
#include "common/memory_tuning.h"
#include "platform/kiosk_startup.h"

int main(int argc, char** argv) {
    using namespace tessivo;
    tune_memory_allocator();
    logs::init();

    Args args;
    CLI::App cli{"RFID Video Kiosk - plays videos when tagged objects are placed on reader", "tessivo"};
    cli.add_flag("--mock", args.mock, "Enable mock mode for testing without RFID hardware");
    cli.add_option("--config", args.config, "Path to config.json (default: ./config.json)")->option_text("<CONFIG>");
    cli.add_option("--mapping", args.mapping, "Path to mapping.json (default: ./mapping.json)")->option_text("<MAPPING>");
    cli.add_flag("--windowed", args.windowed, "Run in windowed mode instead of fullscreen");
    cli.add_option("--reader", args.reader,
                   "Read tags from this input device (/dev/input/...) alone, whatever has the focus")
        ->option_text("<DEVICE>");
    CLI11_PARSE(cli, argc, argv);

    logs::core().info("Starting Tessivo");
    if (auto ran = run_kiosk(args); !ran) {
        std::cerr << "Error: Failed to run application: " << ran.error().message << std::endl;
        return 1;
    }
    return 0;
}
