#include "platform/player_module.h"

#include <future>
#include <mutex>

#include "common/logging.h"
#include "modules/module_entries.h"
#include "platform/module_loader.h"

namespace tessivo {
namespace {

struct Entry {
    modules::OpenPlayerViewFn open = nullptr;
};
using Loaded = Result<Entry>;

struct Loading {
    std::once_flag started;
    std::shared_future<Loaded> result;
};

Loading& loading() {
    static Loading state;
    return state;
}

Loaded load() {
    auto entry = load_module_entry(modules::kPlayerFile, modules::kOpenPlayerView);
    if (!entry) {
        logs::player().error("{}", entry.error().detailed());
        return entry.error();
    }
    // POSIX guarantees a function pointer survives the round trip through void*.
    return Entry{reinterpret_cast<modules::OpenPlayerViewFn>(entry.value())};
}

}  // namespace

void start_loading_player_module() {
    Loading& state = loading();
    std::call_once(state.started, [&state] { state.result = std::async(std::launch::async, load).share(); });
}

PlayerViewOpener player_module_opener() {
    return [](const std::string& path, const PlayerOptions& options) -> Result<std::unique_ptr<PlayerView>> {
        start_loading_player_module();
        const Loaded& open = loading().result.get();
        if (!open) return open.error();
        return open.value().open(path, options);
    };
}

}  // namespace tessivo
