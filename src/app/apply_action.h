#pragma once
#include "app/action.h"
#include "app/kiosk_app.h"

namespace tessivo {

// The one place state and settings change. Never fails: failures are logged
// and, where the operator should see them, shown as status texts.
void apply_action(KioskApp& app, const Action& action);
void apply_actions(KioskApp& app, const Actions& list);

void enter_admin(KioskApp& app);

}  // namespace tessivo
