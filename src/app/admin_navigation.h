#pragma once
// Admin-mode keyboard: translating key presses into actions, and the effect of
// the navigation actions on AdminState.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/action.h"
#include "app/admin_state.h"
#include "input/key.h"

namespace tessivo {

// The one action list a frame holding Escape produces (all other keys ignored).
Actions escape_response(const AdminState& admin);
// Navigation actions for one key press (no Escape).
Actions translate_admin_key(const AdminState& admin, const KeyPress& key);

void navigate_previous(AdminState& admin);
void navigate_next(AdminState& admin);
void switch_screen(AdminState& admin);
void open_highlighted_tab(AdminState& admin);
void focus_tab_bar(AdminState& admin);
void row_up(AdminState& admin);
// Takes the selected pair out of `mappings` and moves the selection; none when
// not on Manage or nothing is selected.
std::optional<std::pair<std::string, std::string>> take_selected_mapping(AdminState& admin);
// Lists changed under the operator: the selection stays on the same video,
// and on the same tag, wherever the new list puts it. A selected entry that
// is gone leaves the selection where it was, on the entry now in its place.
void replace_videos(AdminState& admin, std::vector<std::string> videos);
// Returns the list it replaced, for the caller to free off the frame loop.
std::vector<std::pair<std::string, std::string>> replace_mappings(
    AdminState& admin, std::vector<std::pair<std::string, std::string>> mappings);
// Manage list order: by video name, byte-wise, stable.
void sort_mappings(std::vector<std::pair<std::string, std::string>>& mappings);

}  // namespace tessivo
