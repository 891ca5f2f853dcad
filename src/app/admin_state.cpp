/*
 * Gives each Settings tab its display name, and an empty string for a value outside the enum.
 */
#include "app/admin_state.h"

namespace tessivo {

const char* tab_name(SettingsTab t) {
    switch (t) {
        case SettingsTab::Videos: return "Videos";
        case SettingsTab::Logo: return "Logo";
        case SettingsTab::Playback: return "Playback";
        case SettingsTab::Advanced: return "Advanced";
    }
    return "";
}

}  // namespace tessivo
