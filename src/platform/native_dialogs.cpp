/*
 * Fills the two dialog hooks with closures that fetch the module table on first use and forward
 * the call to it. A failed load is remembered as well, so later attempts return nothing without
 * logging again.
 */
#include "platform/native_dialogs.h"

#include "common/logging.h"
#include "platform/module_loader.h"

namespace tessivo {
namespace {

// UI thread only, like the dialogs themselves. Logs once why they cannot open.
const modules::ModuleTable* dialogs() {
    static const Result<const modules::ModuleTable*> loaded = [] {
        auto table = load_module(modules::kDialogs);
        if (!table) logs::ui().error("Failed to open dialog: {}", table.error().detailed());
        return table;
    }();
    return loaded ? loaded.value() : nullptr;
}

}  // namespace

void install_native_dialogs(PlatformHooks& hooks, std::function<void()> after_dialog) {
    hooks.choose_image_file = [after_dialog]() -> std::optional<std::string> {
        const modules::ModuleTable* table = dialogs();
        if (!table) return std::nullopt;
        auto chosen = table->choose_image_file();
        // Runs after a cancelled dialog too, but not when the module failed to load, since no
        // dialog was shown then.
        if (after_dialog) after_dialog();
        return chosen;
    };
    hooks.choose_folder = [after_dialog](const std::string& start) -> std::optional<std::string> {
        const modules::ModuleTable* table = dialogs();
        if (!table) return std::nullopt;
        auto chosen = table->choose_folder(start);
        if (after_dialog) after_dialog();
        return chosen;
    };
}

}  // namespace tessivo
