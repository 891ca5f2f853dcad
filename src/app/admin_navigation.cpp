#include "app/admin_navigation.h"

namespace tessivo {

Actions escape_response(const AdminState&) { return {}; }
Actions translate_admin_key(const AdminState&, const KeyPress&) { return {}; }
void navigate_previous(AdminState&) {}
void navigate_next(AdminState&) {}
void switch_screen(AdminState&) {}
void open_highlighted_tab(AdminState&) {}
void focus_tab_bar(AdminState&) {}
void row_up(AdminState&) {}
std::optional<std::pair<std::string, std::string>> take_selected_mapping(AdminState&) { return std::nullopt; }
void sort_mappings(std::vector<std::pair<std::string, std::string>>&) {}

}  // namespace tessivo
