#include <algorithm>

#include "app/shown_playlist.h"
#include "common/utf8.h"
#include "ui/admin_frame.h"
#include "ui/fonts.h"
#include "ui/settings_tab_drawers.h"
#include "ui/settings_texts.h"
#include "ui/settings_widgets.h"

namespace tessivo {
namespace {

using namespace settings_ui;

const ImVec4 POSITION_TEXT = rgb(100, 150, 200);
const ImVec4 EMPTY_LIST_TEXT = rgb(255, 150, 100);
const ImVec4 ODD_ENTRY_FILL = rgb(25, 25, 38);
// Shared by draw_entry and entry_height, which must agree or the list area gets the wrong height.
const ImVec2 ENTRY_MARGIN{8, 6};
const ImVec2 ARROW_BUTTON_SIZE{28, 28};

void draw_folder_row(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    const std::string& folder = ctx.config.video_directory;
    {
        FramedGroup box(path_box_look(120, 300));
        text(utf8_lossy(folder), 16, LIGHT_TEXT);
    }
    ImGui::SameLine(0, 8);
    if (button("Browse...", ButtonLook{.min_size = {100, 36}}, admin.focus_row == 0) && ctx.hooks.choose_folder) {
        if (auto chosen = ctx.hooks.choose_folder(folder)) out.push_back(Action::SetVideoDirectory{*chosen});
    }
}

// Height of one entry: the taller of the arrow buttons and the name, plus margins.
float entry_height() {
    ImGui::PushFont(font(17));
    const float text_height = ImGui::GetTextLineHeight();
    ImGui::PopFont();
    // With a line height of up to 28 the arrow buttons decide: 28 + 2 * 6 = 40.
    return std::max(text_height, ARROW_BUTTON_SIZE.y) + 2 * ENTRY_MARGIN.y;
}

void draw_entry(size_t i, const std::string& name, size_t count, bool focused, Actions& out) {
    // The arrow labels are the same in each entry, so the index keeps their IDs apart.
    ImGui::PushID(static_cast<int>(i));
    // The minimum width is the row less both margins, which the frame adds back, so an entry spans
    // the whole list.
    FramedGroup frame(FrameLook{.margin_left_top = ENTRY_MARGIN,
                                .margin_right_bottom = ENTRY_MARGIN,
                                .rounding = 4,
                                .fill = (i % 2 == 1) ? std::optional(ODD_ENTRY_FILL) : std::nullopt,
                                .outlined = focused,
                                .min_inner_width = ImGui::GetContentRegionAvail().x - 2 * ENTRY_MARGIN.x});
    ImGui::AlignTextToFramePadding();
    text(playlist_position(i), 17, focused ? FOCUS : POSITION_TEXT);
    ImGui::SameLine(0, 8);

    const ButtonLook arrow{.min_size = ARROW_BUTTON_SIZE, .font_size = 12, .rounded = false};
    // The first entry cannot move up nor the last one down; a single entry has both arrows
    // disabled.
    ImGui::BeginDisabled(i == 0);
    if (button("\u25B2", arrow, false)) out.push_back(Action::MoveVideoUp{name});
    ImGui::EndDisabled();
    ImGui::SameLine(0, 8);
    ImGui::BeginDisabled(i + 1 >= count);
    if (button("\u25BC", arrow, false)) out.push_back(Action::MoveVideoDown{name});
    ImGui::EndDisabled();
    ImGui::SameLine(0, 16);
    ImGui::AlignTextToFramePadding();
    text(name, 17, focused ? WHITE : LIGHT_TEXT);
    ImGui::PopID();
}

void draw_playlist(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    const auto& order = ctx.config.playback.video_order;
    const std::vector<std::string> playlist = shown_playlist(order, admin.videos);
    if (playlist.empty()) {
        text("No video files found in the selected directory", 16, EMPTY_LIST_TEXT);
        return;
    }
    // The row is as high as its text; with the button beside it, as high as
    // the button, the text level with its label.
    if (!order.empty()) {
        ImGui::PushFont(font(14));
        ImGui::AlignTextToFramePadding();
        ImGui::PopFont();
    }
    text(video_count_label(playlist.size()), 14, SECONDARY_TEXT);
    if (!order.empty()) {
        ImGui::SameLine(0, 20);
        if (button("Reset to Alphabetical", ButtonLook{.font_size = 14, .rounded = false}, admin.focus_row == 1))
            out.push_back(Action::ClearVideoOrder{});
    }
    vspace(5);

    // The area shrinks to its entries, up to what the content area leaves.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float content = static_cast<float>(playlist.size()) * (entry_height() + spacing) - spacing;
    const float limit = std::max(ImGui::GetContentRegionAvail().y - 60.0f, 150.0f);
    ImGui::BeginChild("##playlist", ImVec2(0, std::min(content, limit)), false);
    for (size_t i = 0; i < playlist.size(); ++i)
        draw_entry(i, playlist[i], playlist.size(), admin.focus_row == i + 2, out);
    ImGui::EndChild();
}

const char* videos_hint(uint32_t focus_row) {
    switch (focus_row) {
        case 0: return "Enter: Open folder dialog  \u2022  \u2193 Next";
        case 1: return "Enter: Reset order  \u2022  \u2191\u2193 Navigate";
        default: return "\u2191\u2193 Select video  \u2022  Use \u25B2\u25BC buttons to reorder";
    }
}

}  // namespace

void draw_videos_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    tab_heading("Videos");
    section_label("Video Directory");
    draw_folder_row(admin, ctx, out);
    vspace(24);
    admin_ui::separator();  // 6 points high, like the other screens' rules
    vspace(16);
    section_label("Playlist Order");
    text("Videos play in this order when using 'Play Next Video' mode", 14, NOTE_TEXT);
    vspace(16);
    draw_playlist(admin, ctx, out);
    vspace(16);
    hint_line(videos_hint(admin.focus_row));
}

}  // namespace tessivo
