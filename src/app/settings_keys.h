#pragma once
// Keyboard effects inside the settings tabs (Down, Left, Right, Enter/Space).
// They may change settings (and save them) and the admin focus.
namespace tessivo {

struct KioskApp;

void settings_row_down(KioskApp& app);
void settings_left(KioskApp& app);
void settings_right(KioskApp& app);
void settings_activate(KioskApp& app);

}  // namespace tessivo
