#include <algorithm>
#include <string>

#include "ui/admin_frame.h"
#include "ui/admin_screen_parts.h"
#include "ui/fonts.h"
#include "ui/settings_tabs.h"

namespace tessivo {

using namespace admin_ui;

namespace {

constexpr float TAB_BAR_MARGIN = 16;
constexpr float TAB_BAR_CONTENT_WIDTH = 200;
constexpr float TAB_BAR_GAP = 16;  // between the tab bar and the content area
constexpr float CONTENT_MIN_WIDTH = 500;
const ImVec2 TAB_BUTTON_SIZE{168, 42};
// Left to right order in the bar; a tab left out here would get no button.
constexpr SettingsTab TABS[] = {SettingsTab::Videos, SettingsTab::Logo, SettingsTab::Playback, SettingsTab::Advanced};

struct TabLook {
    const char* marker;
    ImVec4 label;
    ImVec4 fill;
};

TabLook tab_look(const AdminState& admin, SettingsTab tab) {
    if (!admin.on_tab_bar && tab_of(admin.screen) == tab) return {"● ", WHITE, SELECTED_FILL};
    if (admin.on_tab_bar && admin.highlighted_tab == tab) return {"▸ ", FOCUS, rgb(50, 50, 70)};
    return {"   ", LIGHT_TEXT, rgb(0, 0, 0, 0)};
}

void tab_button(const AdminState& admin, SettingsTab tab) {
    const TabLook look = tab_look(admin, tab);
    const std::string label = std::string(look.marker) + tab_name(tab) + "##settings_tab";
    ImGui::PushFont(font(16));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4);
    ImGui::PushStyleColor(ImGuiCol_Text, look.label);
    ImGui::PushStyleColor(ImGuiCol_Button, look.fill);
    ImGui::PushID(static_cast<int>(tab));
    // Tabs open from the keyboard only: a click is deliberately ignored.
    (void)ImGui::Button(label.c_str(), TAB_BUTTON_SIZE);
    ImGui::PopID();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    ImGui::PopFont();
}

// The framed tab bar: its items run left to right in one line, past the
// nominal content width, and the frame grows around them.
void tab_bar(const AdminState& admin) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);

    ImGui::SetCursorScreenPos({start.x + TAB_BAR_MARGIN, start.y + TAB_BAR_MARGIN});
    ImGui::BeginGroup();
    text("Settings", 24, WHITE);
    float gap = 16;
    for (SettingsTab tab : TABS) {
        ImGui::SameLine(0, gap);
        tab_button(admin, tab);
        gap = 8;
    }
    ImGui::SameLine(0, 8 + 24);
    text(admin.on_tab_bar ? "←→ Navigate  •  Enter Select  •  Esc Exit" : "Esc Back to tabs", 12, HINT_TEXT);
    ImGui::EndGroup();
    const ImVec2 items_max = ImGui::GetItemRectMax();

    const ImVec2 frame_max{std::max(items_max.x, start.x + TAB_BAR_MARGIN + TAB_BAR_CONTENT_WIDTH) + TAB_BAR_MARGIN,
                           items_max.y + TAB_BAR_MARGIN};
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(start, frame_max, ImGui::GetColorU32(rgb(30, 30, 45)), 6);
    dl->ChannelsMerge();

    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({frame_max.x - start.x, frame_max.y - start.y});
}

void tab_prompt(const AdminState& admin) {
    space(80);
    centered_text("Select a tab to view settings", 24, rgb(100, 100, 120));
    space(24);
    centered_text(std::string("Press ENTER to open \"") + tab_name(admin.highlighted_tab) + "\"", 16, LIGHT_TEXT);
}

}  // namespace

void draw_settings_screen(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    const ScreenTitle title{"Admin Mode - Settings", rgb(100, 200, 255),
                            "Configure video, logo, playback, and system settings",
                            "Press TAB to switch modes  |  ESC to exit admin"};
    title_block(title, [&] {
        if (admin.settings_message) status_line(*admin.settings_message, SUCCESS_GREEN);
    });

    tab_bar(admin);
    ImGui::SameLine(0, TAB_BAR_GAP);
    // At least 500 wide even when that runs past the window's right edge.
    const float width = std::max(CONTENT_MIN_WIDTH, ImGui::GetContentRegionAvail().x);
    if (ImGui::BeginChild("##settings_content", {width, 0}, false, ImGuiWindowFlags_NoBackground)) {
        if (admin.on_tab_bar)
            tab_prompt(admin);
        else
            draw_settings_tab(tab_of(admin.screen), admin, ctx, out);
    }
    // EndChild must be called even when BeginChild returned false.
    ImGui::EndChild();
}

}  // namespace tessivo
