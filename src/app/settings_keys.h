#pragma once
// Keyboard effects inside the settings tabs (Down, Left, Right, Enter/Space).
// They move the admin focus themselves; a change of a setting comes back as
// the action it stands for, which the caller applies, and a dialog as the
// dialog to open.
#include <cstdint>
#include <optional>

#include "app/action.h"
#include "app/admin_state.h"
#include "config/config.h"

namespace tessivo {

enum class SettingsDialog : uint8_t { None, LogoImage, VideoFolder };

struct SettingsKeyOutcome {
    std::optional<Action> action;
    SettingsDialog dialog = SettingsDialog::None;  // its choice becomes the matching Set* action
    bool operator==(const SettingsKeyOutcome&) const = default;
};

// `admin` is on a settings tab.
void settings_row_down(AdminState& admin, const Config& config);
std::optional<Action> settings_left(AdminState& admin, const Config& config);
std::optional<Action> settings_right(AdminState& admin, const Config& config);
SettingsKeyOutcome settings_activate(const AdminState& admin, const Config& config);

}  // namespace tessivo
