/*
 * Draws one admin screen inside a full-window panel and returns the actions it produced. The
 * version overlay goes in first, then the screen chosen by admin.screen. Only the settings screen
 * is handed the action list, so the other two return it empty.
 */
#include "ui/admin_screen.h"

#include "ui/admin_frame.h"
#include "ui/admin_screen_parts.h"
#include "ui/full_window_panel.h"

namespace tessivo {

Actions draw_admin_screen(const AdminState& admin, const ScreenContext& ctx) {
    // The list areas scroll with the wheel; the panel itself never does.
    FullWindowPanel panel("admin", ImGui::GetColorU32(admin_ui::PANEL_FILL),
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    const Rect r = panel.rect();
    draw_version_overlay({r.x, r.y}, {r.x + r.w, r.y + r.h}, ctx);

    Actions out;
    switch (admin.screen) {
        case AdminScreen::Assign: draw_assign_screen(admin); break;
        case AdminScreen::Manage: draw_manage_screen(admin); break;
        default: draw_settings_screen(admin, ctx, out); break;
    }
    // Popped before the panel's destructor ends the window.
    ImGui::PopStyleVar();
    return out;
}

}  // namespace tessivo
