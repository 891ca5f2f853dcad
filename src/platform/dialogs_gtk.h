#pragma once
// The system's file and folder dialogs (GTK 3), modal and synchronous on the
// UI thread. GTK is initialised on first use; when it cannot be, the dialogs
// report nothing chosen.
#include <functional>
#include <optional>
#include <string>

#include "app/platform_hooks.h"

namespace tessivo {

// One image file ("Images": png, jpg, jpeg, gif, bmp). The filter only narrows
// the view: a typed path of another type comes back as well. None when
// cancelled (Escape included) or when no dialog can be shown.
std::optional<std::string> choose_image_file_gtk();

// A folder, starting at `start` when it names an existing folder.
std::optional<std::string> choose_folder_gtk(const std::string& start);

// Fills choose_image_file and choose_folder. `after_dialog` runs once each
// dialog has closed: the window shell drops the key presses that reached its
// own window meanwhile, so they do not replay into the kiosk.
void install_gtk_dialogs(PlatformHooks& hooks, std::function<void()> after_dialog = {});

}  // namespace tessivo
