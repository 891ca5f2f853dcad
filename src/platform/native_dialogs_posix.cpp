#include "platform/native_dialogs.h"

#include <atomic>

#include "common/logging.h"
#include "modules/module_loader.h"

namespace tessivo {
namespace {

std::atomic<bool> g_cancelled{false};
// The loaded module, for cancel_native_dialogs on another thread.
std::atomic<const modules::ModuleTable*> g_loaded{nullptr};

// UI thread only, like the dialogs themselves. Logs once why they cannot open.
// None once cancelled: the table is published before the check, and the
// cancel sets its flag before reading the table, so one of them sees the other.
const modules::ModuleTable* dialogs() {
    static const Result<const modules::ModuleTable*> loaded = [] {
        auto table = load_module(modules::kDialogs);
        if (!table) logs::ui().error("Failed to open dialog: {}", table.error().detailed());
        if (table) g_loaded.store(table.value());
        return table;
    }();
    if (g_cancelled.load()) return nullptr;
    return loaded ? loaded.value() : nullptr;
}

}  // namespace

void install_native_dialogs(PlatformHooks& hooks, std::function<void()> after_dialog) {
    hooks.choose_image_file = [after_dialog]() -> std::optional<std::string> {
        const modules::ModuleTable* table = dialogs();
        if (!table) return std::nullopt;
        auto chosen = table->choose_image_file();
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

void cancel_native_dialogs() {
    g_cancelled.store(true);
    if (const modules::ModuleTable* table = g_loaded.load()) table->cancel_dialogs();
}

}  // namespace tessivo
