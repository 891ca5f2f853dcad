#include "platform/native_dialogs.h"

#include "common/logging.h"
#include "modules/module_entries.h"
#include "platform/module_loader.h"

namespace tessivo {
namespace {

struct DialogEntries {
    modules::ChooseImageFileFn choose_image_file = nullptr;
    modules::ChooseFolderFn choose_folder = nullptr;
};

Result<DialogEntries> load_dialogs() {
    auto image = load_module_entry(modules::kDialogsFile, modules::kChooseImageFile);
    if (!image) return image.error();
    auto folder = load_module_entry(modules::kDialogsFile, modules::kChooseFolder);
    if (!folder) return folder.error();
    // POSIX guarantees a function pointer survives the round trip through void*.
    return DialogEntries{reinterpret_cast<modules::ChooseImageFileFn>(image.value()),
                         reinterpret_cast<modules::ChooseFolderFn>(folder.value())};
}

// UI thread only, like the dialogs themselves.
const DialogEntries* dialogs() {
    static const Result<DialogEntries> loaded = [] {
        auto entries = load_dialogs();
        if (!entries) logs::ui().error("Failed to open dialog: {}", entries.error().detailed());
        return entries;
    }();
    return loaded ? &loaded.value() : nullptr;
}

}  // namespace

void install_native_dialogs(PlatformHooks& hooks, std::function<void()> after_dialog) {
    hooks.choose_image_file = [after_dialog]() -> std::optional<std::string> {
        const DialogEntries* entries = dialogs();
        if (!entries) return std::nullopt;
        auto chosen = entries->choose_image_file();
        if (after_dialog) after_dialog();
        return chosen;
    };
    hooks.choose_folder = [after_dialog](const std::string& start) -> std::optional<std::string> {
        const DialogEntries* entries = dialogs();
        if (!entries) return std::nullopt;
        auto chosen = entries->choose_folder(start);
        if (after_dialog) after_dialog();
        return chosen;
    };
}

}  // namespace tessivo
