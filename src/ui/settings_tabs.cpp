#include "ui/settings_tabs.h"

namespace tessivo {

void draw_settings_tab(SettingsTab, const AdminState&, const ScreenContext&, Actions&) {}

}  // namespace tessivo
