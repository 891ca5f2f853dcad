#pragma once
// The look every screen shares: the palette, text in a size and colour, and
// the toolkit's window colours.
#include <imgui.h>

#include <string_view>

namespace tessivo::ui_style {

inline ImVec4 rgb(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

inline const ImVec4 PANEL_FILL = rgb(20, 20, 30);
inline const ImVec4 WHITE = rgb(255, 255, 255);
inline const ImVec4 LIGHT_TEXT = rgb(220, 220, 220);
// Key lines, hint bars, descriptions and captions.
inline const ImVec4 SECONDARY_TEXT = rgb(160, 160, 160);
// A remark below a setting: which logo is in use, what the playlist order is for.
inline const ImVec4 NOTE_TEXT = rgb(140, 140, 160);
inline const ImVec4 HINT_TEXT = rgb(120, 120, 140);
inline const ImVec4 SUCCESS_GREEN = rgb(0, 255, 0);
inline const ImVec4 ERROR_RED = rgb(255, 0, 0);
inline const ImVec4 FOCUS = rgb(255, 220, 100);
inline const ImVec4 SELECTED_FILL = rgb(0, 120, 220);
inline const ImVec4 UNSELECTED_FILL = rgb(45, 45, 60);
inline const ImVec4 BOX_FILL = rgb(35, 35, 50);  // path boxes and switch cards
inline constexpr float FOCUS_OUTLINE = 2.0f;

// Text of the given size and colour at the cursor.
void text(std::string_view s, float size, const ImVec4& colour);

// Every frame: the windows' own fill, and none behind child windows.
void apply_window_style();

}  // namespace tessivo::ui_style
