#pragma once
// The three admin screens, drawn inside the admin panel by draw_admin_screen.
#include <imgui.h>

#include <string_view>

#include "app/action.h"
#include "app/admin_state.h"
#include "ui/screen_context.h"

namespace tessivo {

void draw_assign_screen(const AdminState& admin);
void draw_manage_screen(const AdminState& admin);
void draw_settings_screen(const AdminState& admin, const ScreenContext& ctx, Actions& out);

// Manage shows its status by how the text begins (case-sensitive):
// "DELETED" orange, else "ERROR" red, anything else green.
ImVec4 manage_message_color(std::string_view message);

}  // namespace tessivo
