#include "ui/ui_style.h"

#include "ui/fonts.h"

namespace tessivo::ui_style {

void text(std::string_view s, float size, const ImVec4& colour) {
    ImGui::PushFont(font(size));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void apply_window_style() {
    ImGuiStyle& style = ImGui::GetStyle();
    style.Colors[ImGuiCol_WindowBg] = PANEL_FILL;
    style.Colors[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
}

}  // namespace tessivo::ui_style
