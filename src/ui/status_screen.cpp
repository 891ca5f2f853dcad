#include "ui/status_screen.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/admin_frame.h"
#include "ui/full_window_panel.h"

namespace tessivo {
namespace {

using namespace admin_ui;

constexpr float kMargin = 40.0f;
constexpr float kRowSize = 16.0f;  // one of the baked font sizes
constexpr float kRowHeight = 26.0f;
constexpr float kHintHeight = 70.0f;  // hint_bar's space below the rows

ImVec4 row_colour(StatusRowKind kind) {
    switch (kind) {
        case StatusRowKind::Heading: return FOCUS;
        case StatusRowKind::Muted: return SECONDARY_TEXT;
        case StatusRowKind::Problem: return ERROR_RED;
        case StatusRowKind::Plain: break;
    }
    return LIGHT_TEXT;
}

}  // namespace

Actions draw_status_screen(const std::vector<StatusRow>& rows, size_t first_row) {
    FullWindowPanel panel("status", ImGui::GetColorU32(PANEL_FILL),
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    const Rect r = panel.rect();
    ImGui::SetCursorPos({kMargin, kMargin});
    ImGui::BeginGroup();
    text("Status", 24, WHITE);
    space(12);
    const float rows_top = ImGui::GetCursorPosY();
    const float rows_bottom = r.h - kHintHeight;
    const auto fit = static_cast<size_t>(std::max(1.0f, (rows_bottom - rows_top) / kRowHeight));
    const size_t first = std::min(first_row, rows.empty() ? size_t{0} : rows.size() - 1);
    const size_t end = std::min(rows.size(), first + fit);
    for (size_t i = first; i < end; ++i) {
        ImGui::SetCursorPos({kMargin + (rows[i].kind == StatusRowKind::Heading ? 0.0f : 20.0f),
                             rows_top + static_cast<float>(i - first) * kRowHeight});
        text(rows[i].text, kRowSize, row_colour(rows[i].kind));
    }
    ImGui::EndGroup();
    ImGui::SetCursorPos({kMargin, rows_bottom});
    ImGui::BeginGroup();
    const std::string where = rows.empty() ? std::string("No rows")
                                           : "Rows " + std::to_string(first + 1) + "-" + std::to_string(end) + " of " +
                                                 std::to_string(rows.size());
    hint_bar("↑/↓ Scroll  |  ESC Back  |  " + where);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    return {};
}

}  // namespace tessivo
