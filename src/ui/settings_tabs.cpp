#include "ui/settings_tabs.h"

#include "ui/settings_tab_drawers.h"

namespace tessivo {

void draw_settings_tab(SettingsTab tab, const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    switch (tab) {
        case SettingsTab::Videos: draw_videos_tab(admin, ctx, out); break;
        case SettingsTab::Logo: draw_logo_tab(admin, ctx, out); break;
        case SettingsTab::Playback: draw_playback_tab(admin, ctx, out); break;
        case SettingsTab::Advanced: draw_advanced_tab(admin, ctx, out); break;
    }
}

}  // namespace tessivo
