#pragma once
#include <imgui.h>

#include "app/action.h"
#include "app/admin_state.h"
#include "ui/screen_context.h"

namespace tessivo {

// Draws the admin screen named by admin.screen over the whole window.
Actions draw_admin_screen(const AdminState& admin, const ScreenContext& ctx);

// Version label (and the update notice when one is known) in the top right
// corner of the panel [min, max]; takes no layout space.
void draw_version_overlay(ImVec2 panel_min, ImVec2 panel_max, const ScreenContext& ctx);

}  // namespace tessivo
