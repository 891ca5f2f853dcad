#include <string>

#include "ui/admin_frame.h"
#include "ui/admin_screen_parts.h"

namespace tessivo {

using namespace admin_ui;

ImVec4 manage_message_color(std::string_view message) {
    // The colour hangs on the exact, case-sensitive start of the message; reworded, a deletion or
    // an error would turn green.
    if (message.starts_with("DELETED")) return rgb(255, 150, 100);
    if (message.starts_with("ERROR")) return ERROR_RED;
    return SUCCESS_GREEN;
}

void draw_manage_screen(const AdminState& admin) {
    const ScreenTitle title{"Admin Mode - Manage", rgb(255, 150, 100), "View and delete existing tag mappings",
                            "Press TAB to switch to Assign mode  |  ESC to exit"};
    title_block(title, [&] {
        if (admin.message) status_line(*admin.message, manage_message_color(*admin.message));
    });

    if (admin.mappings_request != 0) {
        // A large mapping file is still being sorted for the list.
        centered_text("Existing Mappings:", 24, WHITE);
        space(10);
        centered_text("Reading the mappings...", 16, SECONDARY_TEXT);
    } else if (admin.mappings.empty()) {
        centered_text("Existing Mappings (0):", 24, WHITE);
        space(10);
        centered_text("No tag mappings configured yet", 16, SECONDARY_TEXT);
        space(10);
        centered_text("Switch to Assign mode to create mappings", 16, SECONDARY_TEXT);
    } else {
        centered_text("Existing Mappings (" + std::to_string(admin.mappings.size()) + "):", 24, WHITE);
        space(10);
        selection_list("##mappings", admin.mappings.size(), admin.selected_mapping, rgb(150, 50, 50), [&](size_t i) {
            const auto& [tag, video] = admin.mappings[i];
            return (i == admin.selected_mapping ? "X " : "  ") + tag + "  ->  " + video;
        });
    }

    hint_bar("↑/↓ Navigate  |  DELETE Remove mapping  |  TAB Switch mode  |  ESC Exit");
}

}  // namespace tessivo
