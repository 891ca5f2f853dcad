#include "ui/admin_frame.h"

#include <algorithm>

#include "ui/fonts.h"

namespace tessivo::admin_ui {
namespace {

constexpr float ROW_HEIGHT = 30;
constexpr float LIST_MAX_HEIGHT = 300;
constexpr float LIST_TEXT_SIZE = 17;

ImVec2 text_size(std::string_view s, float size) {
    // The end pointer is passed because a string_view need not be zero-terminated; a wrap width of
    // 0 measures the text unwrapped.
    return font(size)->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size());
}

}  // namespace

void space(float h) { ImGui::Dummy({0, h}); }

void centered_text(std::string_view s, float size, ImVec4 color) {
    const float avail = ImGui::GetContentRegionAvail().x;
    const float width = text_size(s, size).x;
    // Text wider than the space keeps its left edge at the cursor rather than starting outside it;
    // a width of 300 in 800 moves right by 250.
    if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
    text(s, size, color);
}

void separator() {
    constexpr float height = 6;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float y = p.y + height * 0.5f;
    ImGui::GetWindowDrawList()->AddLine({p.x, y}, {p.x + width, y}, ImGui::GetColorU32(ImGuiCol_Separator));
    // Draw list calls take no layout space, so the height is reserved here.
    ImGui::Dummy({width, height});
}

void title_block(const ScreenTitle& title, const std::function<void()>& status_lines) {
    space(20);
    centered_text(title.heading, 48, title.heading_color);
    space(10);
    centered_text(title.description, 16, LIGHT_TEXT);
    space(5);
    centered_text(title.key_line, 16, SECONDARY_TEXT);
    space(20);
    if (status_lines) status_lines();
    separator();
    space(10);
}

void status_line(std::string_view s, ImVec4 color) {
    centered_text(s, 24, color);
    space(10);
}

void selection_list(const char* id, size_t count, size_t selected, ImVec4 selected_fill,
                    const std::function<std::string(size_t)>& row_text) {
    if (count == 0) return;  // a zero-height child would fill the window
    const float content = ROW_HEIGHT * static_cast<float>(count);
    const float width = ImGui::GetContentRegionAvail().x;
    if (!ImGui::BeginChild(id, {width, std::min(content, LIST_MAX_HEIGHT)}, false)) {
        ImGui::EndChild();
        return;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 fill = ImGui::GetColorU32(selected_fill);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(count), ROW_HEIGHT + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (auto i = static_cast<size_t>(clipper.DisplayStart); i < static_cast<size_t>(clipper.DisplayEnd); ++i) {
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const float w = ImGui::GetContentRegionAvail().x;
            if (ImGui::IsRectVisible({w, ROW_HEIGHT})) {
                const bool is_selected = i == selected;
                if (is_selected) dl->AddRectFilled(p, {p.x + w, p.y + ROW_HEIGHT}, fill);
                const std::string row = row_text(i);
                const ImVec2 ts = text_size(row, LIST_TEXT_SIZE);
                ImGui::SetCursorScreenPos({p.x + std::max(0.0f, (w - ts.x) * 0.5f), p.y + (ROW_HEIGHT - ts.y) * 0.5f});
                text(row, LIST_TEXT_SIZE, is_selected ? WHITE : LIGHT_TEXT);
                ImGui::SetCursorScreenPos(p);
            }
            ImGui::Dummy({w, ROW_HEIGHT});
        }
    }
    ImGui::EndChild();
}

void hint_bar(std::string_view s) {
    space(20);
    separator();
    space(10);
    centered_text(s, 16, SECONDARY_TEXT);
}

}  // namespace tessivo::admin_ui
