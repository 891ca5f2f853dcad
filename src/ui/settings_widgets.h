#pragma once
// The widgets the four settings tabs share: spacing, headings, hint
// lines, choice buttons with the keyboard focus outline, and framed groups.
#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_style.h"

namespace tessivo::settings_ui {

using namespace ui_style;

// Vertical space between the previous and the next widget.
void vspace(float height);
// 10 of space, the tab name at 24 in white, 24 of space.
void tab_heading(const char* name);
// A section label (16, white) and the 8 points below it.
void section_label(const char* label);
void hint_line(std::string_view hint);

// A button at least `min_size` big with the given label size and corner
// radius 4, outlined in the focus colour while `focused`. `fill` none keeps
// the toolkit's own button colours. Returns true when clicked.
struct ButtonLook {
    ImVec2 min_size{0, 0};
    float font_size = 16;
    std::optional<ImVec4> fill = std::nullopt;
    std::optional<ImVec4> text_colour = std::nullopt;
    bool rounded = true;
};
bool button(const char* label, const ButtonLook& look, bool focused);
// A button of a choice row: blue when it holds the configured value, white
// label when selected or focused.
bool choice_button(const char* label, ImVec2 min_size, bool selected, bool focused);
// A 300-point horizontal slider that never turns into a text field (not by
// Ctrl+click, not by Tab), so no typed text, a tag's digits included, reaches
// it. True when it moved this frame; `value` then lies in `min`..`max`.
bool range_slider(const char* id, float& value, float min, float max);
// Outlines the last widget in the focus colour.
void outline_last_item(float rounding);

// Widgets' places, for tests that click them: when a list is installed in the
// current GUI context, every button, checkbox and slider of the tabs records
// its label and rectangle there.
struct WidgetPlace {
    std::string label;
    ImVec2 min;
    ImVec2 max;
};
void set_widget_log(std::vector<WidgetPlace>* log);
void log_last_item(const char* label);

// A group of widgets drawn on a filled and/or outlined rounded rectangle with
// an inner margin, laid out as one item. Open one with a FramedGroup on the
// stack; the frame is painted behind the content when it goes out of scope.
struct FrameLook {
    ImVec2 margin_left_top{0, 0};
    ImVec2 margin_right_bottom{0, 0};
    float rounding = 0;
    std::optional<ImVec4> fill = std::nullopt;
    bool outlined = false;  // the 2-point focus outline
    float min_inner_width = 0;
};
// The filled box a path is shown in, with the row's buttons beside it: as
// wide as the row less `beside` points, and at least `min_width` inside.
FrameLook path_box_look(float beside, float min_width);
class FramedGroup {
public:
    explicit FramedGroup(const FrameLook& look);
    ~FramedGroup();
    FramedGroup(const FramedGroup&) = delete;
    FramedGroup& operator=(const FramedGroup&) = delete;

private:
    FrameLook look_;
    ImDrawList* draw_list_;
    ImDrawListSplitter splitter_;
    ImVec2 start_;
};

}  // namespace tessivo::settings_ui
