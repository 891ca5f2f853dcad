#pragma once
// The file and folder dialogs, from the dialogs module (GTK), loaded the
// first time the operator opens one: GTK stays off the kiosk's start-up path.
#include <functional>

#include "app/platform_hooks.h"

namespace tessivo {

// Fills choose_image_file and choose_folder. `after_dialog` runs once each
// dialog has closed: the window shell drops the key presses that reached its
// own window meanwhile, so they do not replay into the kiosk. When the module
// cannot be loaded, the dialogs log why and report nothing chosen.
void install_native_dialogs(PlatformHooks& hooks, std::function<void()> after_dialog = {});

// Any thread, for a quit: the open dialog closes as cancelled, and any asked
// for afterwards reports nothing chosen without opening.
void cancel_native_dialogs();

}  // namespace tessivo
