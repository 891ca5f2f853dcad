#include <string>

#include "ui/fonts.h"
#include "ui/settings_tab_drawers.h"
#include "ui/settings_widgets.h"
#include "version/version.h"

namespace tessivo {
namespace {

using namespace settings_ui;

FrameLook card_look(bool focused) {
    return FrameLook{.margin_left_top = {16, 16},
                     .margin_right_bottom = {16, 16},
                     .rounding = 6,
                     .fill = BOX_FILL,
                     .outlined = focused};
}

// A switch card: a checkbox without text beside its title and description.
// Returns the checkbox's new state when it was clicked.
std::optional<bool> switch_card(const char* title, const char* description, bool value, bool focused) {
    FramedGroup card(card_look(focused));
    ImGui::PushID(title);
    bool checked = value;
    ImGui::PushFont(font(16));
    const bool clicked = ImGui::Checkbox("##switch", &checked);
    ImGui::PopFont();
    log_last_item(title);
    ImGui::PopID();
    ImGui::SameLine(0, 8);
    ImGui::BeginGroup();
    text(title, 16, focused ? FOCUS : WHITE);
    text(description, 14, SECONDARY_TEXT);
    ImGui::EndGroup();
    if (!clicked) return std::nullopt;
    return checked;
}

void info_line(const char* caption, const std::string& value) {
    text(caption, 16, SECONDARY_TEXT);
    ImGui::SameLine(0, 8);
    text(value, 16, WHITE);
}

}  // namespace

void draw_advanced_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    const Config& config = ctx.config;
    const uint32_t row = admin.focus_row;

    tab_heading("Advanced");
    section_label("Runtime Options");
    // The test asks whether there was a click, not what the value is: switching off returns an
    // optional holding false, which still sends SetMockMode{false}.
    if (auto on = switch_card("Mock Mode", "Test without RFID hardware", config.mock_mode, row == 0))
        out.push_back(Action::SetMockMode{*on});
    vspace(8);
    if (auto on = switch_card("Fullscreen on Startup", "Launch in fullscreen mode", config.fullscreen, row == 1))
        out.push_back(Action::SetFullscreen{*on});
    vspace(8);
    if (auto on = switch_card("Enable Admin Access", "Allow Ctrl+Shift+A to open settings", config.admin_code_enabled,
                              row == 2))
        out.push_back(Action::SetAdminCodeEnabled{*on});
    vspace(24);

    section_label("System Information");
    {
        // The inner braces end the card before the spacing and the hint that follow.
        FramedGroup card(card_look(false));
        // The file names are fixed texts, whatever the command line named.
        info_line("Version:", "v" + std::string(CURRENT_VERSION));
        vspace(8);
        info_line("Config:", "config.json");
        vspace(8);
        info_line("Mappings:", "mapping.json");
    }
    vspace(24);
    hint_line("\u2191\u2193 Navigate  \u2022  Enter/Space: Toggle  \u2022  \u2190 Back to tabs");
}

}  // namespace tessivo
