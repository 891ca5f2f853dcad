#include "ui/admin_screen.h"

namespace tessivo {

Actions draw_admin_screen(const AdminState&, const ScreenContext&) { return {}; }
void draw_version_overlay(ImVec2, ImVec2, const ScreenContext&) {}

}  // namespace tessivo
