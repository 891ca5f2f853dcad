#pragma once
// The layout every admin screen shares: spacing, the title block, the
// selection list and the hint bar. The admin panel sets ItemSpacing to zero,
// so every gap on these screens is an explicit space() or SameLine offset.
#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_style.h"

namespace tessivo::admin_ui {

using namespace ui_style;

// Vertical gap of `h` points.
void space(float h);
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
