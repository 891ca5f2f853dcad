/*
 * Draws the playback settings from the current config, top to bottom: scale mode, end behavior, a
 * row that some behaviors add, and the cooldown. The config is read-only here; a change leaves as
 * an Action appended to out, so the config has to be updated for it to last into the next frame.
 * Keyboard focus comes in as a row number, and what row 2 stands for depends on the end behavior.
 */
#include <algorithm>
#include <type_traits>

#include "app/settings_rows.h"
#include "ui/fonts.h"
#include "ui/settings_tab_drawers.h"
#include "ui/settings_texts.h"
#include "ui/settings_widgets.h"

namespace tessivo {
namespace {

using namespace settings_ui;

// The button holding the current value is drawn as selected, and focus_item counts only while the
// row has the focus. A click on the selected button still appends its action.
template <class T, size_t N>
void draw_choice_row(const std::array<ButtonChoice<T>, N>& choices, T current, ImVec2 min_size, bool row_focused,
                     uint32_t focus_item, Actions& out) {
    for (size_t i = 0; i < N; ++i) {
        const std::string label(choices[i].label);
        if (choice_button(label.c_str(), min_size, current == choices[i].value, row_focused && focus_item == i)) {
            // The choice is made at compile time, so the discarded branch need not accept a value
            // of type T. A T other than ScaleMode ends up in SetEndBehavior.
            if constexpr (std::is_same_v<T, ScaleMode>)
                out.push_back(Action::SetScaleMode{choices[i].value});
            else
                out.push_back(Action::SetEndBehavior{choices[i].value});
        }
        ImGui::SameLine(0, 8);
    }
    // The loop leaves a SameLine after the last button too; NewLine ends the row so that the next
    // item starts below it.
    ImGui::NewLine();
}

// A 500-5000 ms slider under its label, in a frame outlined while focused.
// Returns the whole milliseconds when the slider moved this frame.
std::optional<uint64_t> millis_slider(const char* id, std::string_view prefix, uint64_t ms, bool focused) {
    text(seconds_label(prefix, ms), 16, focused ? FOCUS : WHITE);
    vspace(8);
    // The margins exist only with focus, so a focused slider moves 2 points right and down and its
    // frame is 4 points larger each way.
    FramedGroup frame(FrameLook{.margin_left_top = focused ? ImVec2(2, 2) : ImVec2(0, 0),
                                .margin_right_bottom = focused ? ImVec2(2, 2) : ImVec2(0, 0),
                                .rounding = 4,
                                .outlined = focused});
    float value = static_cast<float>(ms);
    const bool changed = range_slider(id, value, static_cast<float>(MIN_SLIDER_MS), static_cast<float>(MAX_SLIDER_MS));
    log_last_item(id);
    if (!changed) return std::nullopt;
    // The cast drops the fraction: 1234.9 becomes 1234.
    return static_cast<uint64_t>(value);
}

const char* playback_hint(uint32_t focus_row, EndBehavior behavior) {
    switch (focus_row) {
        case 0: return "\u2190\u2192 Select scale mode  \u2022  Enter: Apply  \u2022  \u2193 Next";
        case 1: return "\u2190\u2192 Select behavior  \u2022  Enter: Apply  \u2022  \u2191\u2193 Navigate";
        case 2:
            if (behavior == EndBehavior::FadeToLogo || behavior == EndBehavior::FadeToBlack)
                return "\u2190\u2192 Adjust duration  \u2022  \u2191\u2193 Navigate";
            if (behavior == EndBehavior::PlayNextVideo) return "Enter/Space: Toggle  \u2022  \u2191\u2193 Navigate";
            return "\u2190\u2192 Adjust cooldown  \u2022  \u2191 Previous";
        default: return "\u2190\u2192 Adjust cooldown  \u2022  \u2191 Previous";
    }
}

}  // namespace

void draw_playback_tab(const AdminState& admin, const ScreenContext& ctx, Actions& out) {
    const PlaybackConfig& playback = ctx.config.playback;
    const EndBehavior behavior = playback.end_behavior;
    const uint32_t row = admin.focus_row;

    tab_heading("Playback");
    section_label("Video Scale Mode");
    draw_choice_row(SCALE_MODE_BUTTONS, playback.scale_mode, {80, 36}, row == 0, admin.focus_item, out);
    vspace(24);
    section_label("When Video Ends");
    draw_choice_row(END_BEHAVIOR_BUTTONS, behavior, {110, 36}, row == 1, admin.focus_item, out);

    if (behavior == EndBehavior::PlayNextVideo) {
        vspace(16);
        const bool focused = row == 2;
        {
            // The inner scope closes the frame before the space below is added, which would
            // otherwise become part of its content. The margins stay at 4 with or without focus,
            // so the checkbox does not shift.
            FramedGroup frame(FrameLook{.margin_left_top = {4, 4},
                                        .margin_right_bottom = {4, 4},
                                        .rounding = focused ? 4.0f : 0.0f,
                                        .outlined = focused});
            constexpr const char* label = "Loop playlist (restart from first video)";
            // Checkbox flips this copy, since the config is const; the action then carries the new
            // state.
            bool loop = playback.loop_playlist;
            ImGui::PushFont(font(16));
            ImGui::PushStyleColor(ImGuiCol_Text, focused ? FOCUS : LIGHT_TEXT);
            const bool clicked = ImGui::Checkbox(label, &loop);
            ImGui::PopStyleColor();
            ImGui::PopFont();
            log_last_item(label);
            if (clicked) out.push_back(Action::SetLoopPlaylist{loop});
        }
        vspace(24);
    } else {
        vspace(24);
        if (behavior != EndBehavior::HoldLastFrame) {
            if (auto ms = millis_slider("##fade", "Fade Duration: ", playback.fade_duration_ms, row == 2))
                out.push_back(Action::SetFadeDuration{*ms});
            vspace(24);
        }
    }
    // The row number is looked up because the rows above depend on the end behavior.
    if (auto ms = millis_slider("##cooldown", "Playback Cooldown: ", ctx.config.playback_cooldown_ms,
                                row == cooldown_row(behavior)))
        out.push_back(Action::SetPlaybackCooldown{*ms});
    vspace(16);
    hint_line(playback_hint(row, behavior));
}

}  // namespace tessivo
