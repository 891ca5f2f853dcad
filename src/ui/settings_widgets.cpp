#include "ui/settings_widgets.h"

#include <algorithm>

#include "ui/fonts.h"

namespace tessivo::settings_ui {
namespace {

// Channels are capped at 1 and alpha is kept: a blue of 220/255 = 0.86 plus 0.16 gives 1.
ImVec4 lighter(const ImVec4& c, float amount) {
    return ImVec4(std::min(1.0f, c.x + amount), std::min(1.0f, c.y + amount), std::min(1.0f, c.z + amount), c.w);
}

ImVec2 operator+(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }
ImVec2 operator-(ImVec2 a, ImVec2 b) { return ImVec2(a.x - b.x, a.y - b.y); }
ImVec2 operator*(ImVec2 a, float k) { return ImVec2(a.x * k, a.y * k); }

}  // namespace

// ImGui adds its item spacing as well, so the gap is exactly this high only while that spacing is
// 0.
void vspace(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

void tab_heading(const char* name) {
    vspace(10);
    text(name, 24, WHITE);
    vspace(24);
}

void section_label(const char* label) {
    text(label, 16, WHITE);
    vspace(8);
}

void hint_line(std::string_view hint) { text(hint, 13, HINT_TEXT); }

bool button(const char* label, const ButtonLook& look, bool focused) {
    ImGui::PushFont(font(look.font_size));
    // Counts the colours pushed, 0 to 4, so that the pop matches whichever options were set.
    int colours = 0;
    if (look.fill) {
        ImGui::PushStyleColor(ImGuiCol_Button, *look.fill);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, lighter(*look.fill, 0.08f));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, lighter(*look.fill, 0.16f));
        colours += 3;
    }
    if (look.text_colour) {
        ImGui::PushStyleColor(ImGuiCol_Text, *look.text_colour);
        ++colours;
    }
    const float rounding = look.rounded ? 4.0f : ImGui::GetStyle().FrameRounding;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
    // Measured after the font push and without any text after ##. A natural size of 120 x 24 with
    // a minimum of 80 x 36 gives a 120 x 36 button.
    const ImVec2 natural = ImGui::CalcTextSize(label, nullptr, true) + ImGui::GetStyle().FramePadding * 2.0f;
    const bool clicked =
        ImGui::Button(label, ImVec2(std::max(natural.x, look.min_size.x), std::max(natural.y, look.min_size.y)));
    log_last_item(label);
    if (focused) outline_last_item(rounding);
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(colours);
    ImGui::PopFont();
    return clicked;
}

bool choice_button(const char* label, ImVec2 min_size, bool selected, bool focused) {
    return button(label,
                  ButtonLook{.min_size = min_size,
                             .font_size = 16,
                             .fill = selected ? SELECTED_FILL : UNSELECTED_FILL,
                             .text_colour = (selected || focused) ? WHITE : LIGHT_TEXT},
                  focused);
}

bool range_slider(const char* id, float& value, float min, float max) {
    ImGui::SetNextItemWidth(300);
    // No format: the label above shows the value, and none means no rounding.
    constexpr ImGuiSliderFlags flags = ImGuiSliderFlags_NoInput | ImGuiSliderFlags_AlwaysClamp;
    if (!ImGui::SliderFloat(id, &value, min, max, "", flags)) return false;
    // std::clamp needs min <= max, so callers must pass an ordered range.
    value = std::clamp(value, min, max);
    return true;
}

void outline_last_item(float rounding) {
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetColorU32(FOCUS),
                                        rounding, 0, FOCUS_OUTLINE);
}

// The list belongs to the GUI context it was installed in: a context made
// elsewhere (another test's, the kiosk's) records nothing.
void set_widget_log(std::vector<WidgetPlace>* log) { ImGui::GetIO().UserData = log; }

void log_last_item(const char* label) {
    if (auto* log = static_cast<std::vector<WidgetPlace>*>(ImGui::GetIO().UserData))
        log->push_back({label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
}

FrameLook path_box_look(float beside, float min_width) {
    // The width the box's own content could take: the row minus its margins.
    const float available = ImGui::GetContentRegionAvail().x - 24.0f;
    return FrameLook{.margin_left_top = {12, 8},
                     .margin_right_bottom = {12, 8},
                     .rounding = 4,
                     .fill = BOX_FILL,
                     .min_inner_width = std::max(available - beside, min_width)};
}

FramedGroup::FramedGroup(const FrameLook& look)
    : look_(look), draw_list_(ImGui::GetWindowDrawList()), start_(ImGui::GetCursorScreenPos()) {
    // Content on the upper channel; the frame, whose size is known only at
    // the end, goes below it.
    splitter_.Split(draw_list_, 2);
    splitter_.SetCurrentChannel(draw_list_, 1);
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(start_ + look_.margin_left_top);
    // This inner group measures the content alone; the outer one covers the margins too.
    ImGui::BeginGroup();
}

FramedGroup::~FramedGroup() {
    ImGui::EndGroup();
    ImVec2 inner_max = ImGui::GetItemRectMax();
    // With a left margin of 12 and a minimum of 300, content 100 wide still counts as ending at
    // start + 312, and a right margin of 12 brings the frame to 324.
    inner_max.x = std::max(inner_max.x, start_.x + look_.margin_left_top.x + look_.min_inner_width);
    const ImVec2 end = inner_max + look_.margin_right_bottom;

    splitter_.SetCurrentChannel(draw_list_, 0);
    if (look_.fill) draw_list_->AddRectFilled(start_, end, ImGui::GetColorU32(*look_.fill), look_.rounding);
    if (look_.outlined) draw_list_->AddRect(start_, end, ImGui::GetColorU32(FOCUS), look_.rounding, 0, FOCUS_OUTLINE);
    splitter_.Merge(draw_list_);

    // Reserve the whole frame, margins included, as the group's extent.
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy(end - start_);
    ImGui::EndGroup();
}

}  // namespace tessivo::settings_ui
