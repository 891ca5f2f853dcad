/*
 * Sends the open tab to its drawing function, with item spacing set to zero for the whole call.
 */
#include "ui/settings_tabs.h"

#include <imgui.h>

#include "ui/settings_tab_drawers.h"

namespace tessivo {

void draw_settings_tab(SettingsTab tab, const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    // Every gap in the tabs is an explicit space.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    // The cases leave with break, not return, so that the PopStyleVar below runs for each tab.
    switch (tab) {
        case SettingsTab::Videos: draw_videos_tab(admin, ctx, out); break;
        case SettingsTab::Logo: draw_logo_tab(admin, ctx, out); break;
        case SettingsTab::Playback: draw_playback_tab(admin, ctx, out); break;
        case SettingsTab::Advanced: draw_advanced_tab(admin, ctx, out); break;
    }
    ImGui::PopStyleVar();
}

}  // namespace tessivo
