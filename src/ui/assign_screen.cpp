#include "ui/admin_frame.h"
#include "ui/admin_screen_parts.h"

namespace tessivo {

using namespace admin_ui;

void draw_assign_screen(const AdminState& admin) {
    const ScreenTitle title{"Admin Mode - Assign", rgb(255, 255, 0), "Select a video, then scan a tag to assign it",
                            "Press TAB to switch to Manage mode  |  ESC to exit"};
    title_block(title, [&] {
        // Every message is green here, even an error: only Manage tells them apart.
        if (admin.message) status_line(*admin.message, SUCCESS_GREEN);
        if (admin.scanned_tag) {
            centered_text("Scanned tag: " + *admin.scanned_tag, 16, rgb(173, 216, 230));
            space(10);
        }
    });

    centered_text("Available Videos:", 24, WHITE);
    space(10);
    if (admin.videos.empty()) {
        centered_text("No video files found in videos directory", 16, ERROR_RED);
    } else {
        selection_list("##videos", admin.videos.size(), admin.selected_video, rgb(0, 100, 200),
                       [&](size_t i) { return (i == admin.selected_video ? "▶ " : "  ") + admin.videos[i]; });
    }

    hint_bar("↑/↓ Navigate  |  Scan tag to assign  |  TAB Switch mode  |  ESC Exit");
}

}  // namespace tessivo
