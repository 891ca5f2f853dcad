#include "platform/player_module.h"

#include <future>
#include <mutex>

#include "common/logging.h"
#include "modules/module_loader.h"

namespace tessivo {
namespace {

Result<const modules::ModuleTable*> load_player_module() {
    auto table = load_module(modules::kPlayer);
    if (!table) logs::player().error("{}", table.error().detailed());
    return table;
}

struct Loading {
    std::once_flag started;
    // Kept so that exit waits for a load still running instead of unmapping under it.
    std::future<Result<const modules::ModuleTable*>> done;
};

Loading& loading() {
    static Loading state;
    return state;
}

}  // namespace

void start_loading_player_module() {
    Loading& state = loading();
    std::call_once(state.started, [&state] { state.done = std::async(std::launch::async, load_player_module); });
}

PlayerViewOpener player_module_opener() {
    return [](const std::string& path, const PlayerOptions& options) -> Result<std::unique_ptr<PlayerView>> {
        // Waits for a load already running; loads here when none was started.
        const auto table = load_module(modules::kPlayer);
        if (!table) return table.error();
        return table.value()->open_player_view(path, options);
    };
}

CheckMediaFile player_module_checker() {
    return [](const std::string& path, bool measure_loudness, const KeepChecking& keep_going) {
        const auto table = load_module(modules::kPlayer);
        if (!table) {
            MediaCheck failed;
            failed.reason = table.error().detailed();
            failed.conclusive = false;
            return failed;
        }
        return table.value()->check_media_file(path, measure_loudness, keep_going);
    };
}

}  // namespace tessivo
