#pragma once
#include "app/action.h"
#include "app/admin_state.h"
#include "ui/screen_context.h"

namespace tessivo {

// Content of the open settings tab (heading, rows, hint line); appends the
// actions of its widgets.
void draw_settings_tab(SettingsTab tab, const AdminState& admin, const ScreenContext& ctx, Actions& out);

}  // namespace tessivo
