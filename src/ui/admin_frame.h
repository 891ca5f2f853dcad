#pragma once
// The look every admin screen shares: colours, spacing, the title block, the
// selection list and the hint bar. The admin panel sets ItemSpacing to zero,
// so every gap on these screens is an explicit space() or SameLine offset.
#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivo::admin_ui {

inline ImVec4 rgb(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

inline const ImVec4 PANEL_FILL = rgb(20, 20, 30);
inline const ImVec4 WHITE = rgb(255, 255, 255);
inline const ImVec4 LIGHT_TEXT = rgb(220, 220, 220);
inline const ImVec4 DIM_TEXT = rgb(160, 160, 160);
inline const ImVec4 SUCCESS_GREEN = rgb(0, 255, 0);
inline const ImVec4 ERROR_RED = rgb(255, 0, 0);
inline const ImVec4 FOCUS = rgb(255, 220, 100);

// Vertical gap of `h` points.
void space(float h);
// Text of the given size and colour at the cursor.
void text(std::string_view s, float size, ImVec4 color);
// Text centred in the available width.
void centered_text(std::string_view s, float size, ImVec4 color);
// A horizontal rule across the available width, 6 points high with the line
// in the middle.
void separator();

struct ScreenTitle {
    const char* heading;
    ImVec4 heading_color;
    const char* description;
    const char* key_line;
};

// Heading, description and key line, then the screen's status lines (drawn by
// `status_lines`, each followed by 10 points), the separator and 10 points.
void title_block(const ScreenTitle& title, const std::function<void()>& status_lines);
// A status line of size 24 followed by 10 points.
void status_line(std::string_view s, ImVec4 color);

// Rows 30 high with centred text of size 17 in a scroll area at most 300 high
// that shrinks to its content; the selected row is white on `selected_fill`.
// `row_text(i)` gives row i with its marker; only the rows in view are asked
// for and drawn, so a list of a million rows costs what a screenful does.
void selection_list(const char* id, size_t count, size_t selected, ImVec4 selected_fill,
                    const std::function<std::string(size_t)>& row_text);

// 20 points, a separator, 10 points and one dim line.
void hint_bar(std::string_view s);

}  // namespace tessivo::admin_ui
