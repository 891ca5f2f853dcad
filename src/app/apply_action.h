#pragma once
#include "app/action.h"
#include "app/kiosk_app.h"

namespace tessivo {

// The one place state and settings change. Never fails: failures are logged
// and, where the operator should see them, shown as status texts.
void apply_action(KioskApp& app, const Action& action);
void apply_actions(KioskApp& app, const Actions& list);

// Writes config to config_path in the background (a burst of key presses
// must not wait for the disk); a failure is logged as "Failed to save config: {}".
void save_config(KioskApp& app);
// The same, waiting for the write: for changes whose status text must not
// claim a success that did not happen. Logs the failure and returns it.
Status save_config_now(KioskApp& app);
void enter_admin(KioskApp& app);

}  // namespace tessivo
