#include "app/settings_rows.h"
#include "common/utf8.h"
#include "ui/settings_tab_drawers.h"
#include "ui/settings_texts.h"
#include "ui/settings_widgets.h"

namespace tessivo {
namespace {

using namespace settings_ui;

void draw_image_row(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    const std::string& path = ctx.config.logo.path;
    {
        FramedGroup box(path_box_look(200, 250));
        const std::string shown = utf8_lossy(path);
        if (shown.empty())
            text("(using embedded default logo)", 16, NOTE_TEXT);
        else
            text(shown, 16, LIGHT_TEXT);
    }
    const bool on_row = admin.focus_row == 0;
    ImGui::SameLine(0, 8);
    if (button("Browse...", ButtonLook{.min_size = {90, 36}}, on_row && admin.focus_item == LOGO_BROWSE_ITEM) &&
        ctx.hooks.choose_image_file) {
        if (auto chosen = ctx.hooks.choose_image_file()) out.push_back(Action::SetLogoPath{*chosen});
    }
    ImGui::SameLine(0, 8);
    if (button("Reset", ButtonLook{.min_size = {70, 36}}, on_row && admin.focus_item == LOGO_RESET_ITEM))
        out.push_back(Action::SetLogoPath{""});
}

void draw_mode_row(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    for (size_t i = 0; i < LOGO_MODE_BUTTONS.size(); ++i) {
        const auto& choice = LOGO_MODE_BUTTONS[i];
        // Focus and choice are separate: the keyboard may rest on one mode while another is the
        // configured one.
        const bool focused = admin.focus_row == 1 && admin.focus_item == i;
        const std::string label(choice.label);
        if (choice_button(label.c_str(), {90, 36}, ctx.config.logo.display_mode == choice.value, focused))
            out.push_back(Action::SetLogoDisplayMode{choice.value});
        ImGui::SameLine(0, 8);
    }
    // The loop leaves the cursor beside the last button; this ends the line, or what follows would
    // join the row.
    ImGui::NewLine();
}

void draw_opacity_row(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    const bool focused = admin.focus_row == 2;
    text(opacity_label(ctx.config.logo.opacity), 16, focused ? FOCUS : WHITE);
    vspace(8);
    // The 2-pixel margin makes room for the outline, so both appear with the focus and go with it.
    FramedGroup frame(FrameLook{.margin_left_top = focused ? ImVec2(2, 2) : ImVec2(0, 0),
                                .margin_right_bottom = focused ? ImVec2(2, 2) : ImVec2(0, 0),
                                .rounding = 4,
                                .outlined = focused});
    // The slider edits a local copy, and its new value goes out as an action within 0 to 1.
    float opacity = ctx.config.logo.opacity;
    if (range_slider("##opacity", opacity, 0.0f, 1.0f)) out.push_back(Action::SetLogoOpacity{opacity});
    log_last_item("opacity");
}

const char* logo_hint(uint32_t focus_row) {
    switch (focus_row) {
        case 0: return "\u2190\u2192 Browse/Reset  \u2022  Enter: Activate  \u2022  \u2193 Next";
        case 1: return "\u2190\u2192 Select mode  \u2022  Enter: Apply  \u2022  \u2191\u2193 Navigate";
        // Covers the opacity row and any other row number, so there is a hint in every case.
        default: return "\u2190\u2192 Adjust opacity  \u2022  \u2191 Previous";
    }
}

}  // namespace

void draw_logo_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    tab_heading("Logo");
    section_label("Logo Image");
    draw_image_row(admin, ctx, out);
    vspace(24);
    section_label("Display Mode");
    draw_mode_row(admin, ctx, out);
    vspace(24);
    draw_opacity_row(admin, ctx, out);
    vspace(24);
    hint_line(logo_hint(admin.focus_row));
}

}  // namespace tessivo
