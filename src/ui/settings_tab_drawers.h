#pragma once
// One drawing function per settings tab; draw_settings_tab picks the open one.
#include "app/action.h"
#include "app/admin_state.h"
#include "ui/screen_context.h"

namespace tessivo {

void draw_videos_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out);
void draw_logo_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out);
void draw_playback_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out);
void draw_advanced_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out);

}  // namespace tessivo
