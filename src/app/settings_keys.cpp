#include "app/settings_keys.h"

namespace tessivo {

void settings_row_down(KioskApp&) {}
void settings_left(KioskApp&) {}
void settings_right(KioskApp&) {}
void settings_activate(KioskApp&) {}

}  // namespace tessivo
