#include "app/settings_keys.h"

#include "app/settings_rows.h"

namespace tessivo {
namespace {

using Outcome = std::optional<Action>;

// Zeroing row and item leaves no old position behind, whichever row the user left from.
void return_to_tab_bar(AdminState& admin) {
    admin.on_tab_bar = true;
    admin.focus_row = 0;
    admin.focus_item = 0;
}

// Left on a button row: one button to the left, or out to the tab bar.
void item_left(AdminState& admin) {
    // The test comes before the decrement, so item 0 leaves the row instead of stepping below
    // zero.
    if (admin.focus_item > 0)
        --admin.focus_item;
    else
        return_to_tab_bar(admin);
}

// last_item is an index, not a count: a row of four buttons passes 3, and Right on the last button
// does nothing.
void item_right(AdminState& admin, uint32_t last_item) {
    if (admin.focus_item < last_item) ++admin.focus_item;
}

SettingsKeyOutcome apply(Action action) { return SettingsKeyOutcome{std::move(action)}; }

SettingsKeyOutcome logo_activate(const AdminState& admin) {
    switch (admin.focus_row) {
        case 0:
            if (admin.focus_item == LOGO_BROWSE_ITEM) return {std::nullopt, SettingsDialog::LogoImage};
            // Like the Reset button, but quiet: no log line and no "Logo updated".
            if (admin.focus_item == LOGO_RESET_ITEM) return apply(Action::SetLogoPath{"", true});
            break;
        case 1:
            if (admin.focus_item < LOGO_MODE_BUTTONS.size())
                return apply(Action::SetLogoDisplayMode{LOGO_MODE_BUTTONS[admin.focus_item].value, true});
            break;
        default: break;
    }
    return {};
}

SettingsKeyOutcome videos_activate(const AdminState& admin, const Config& config) {
    if (admin.focus_row == 0) return {std::nullopt, SettingsDialog::VideoFolder};
    // Only what the "Reset to Alphabetical" button would do, and it is shown
    // only while an order is stored (and the playlist, which holds every
    // listed video, is not empty).
    if (admin.focus_row == 1 && !config.playback.video_order.empty() && !admin.videos.empty())
        return apply(Action::ClearVideoOrder{});
    return {};
}

SettingsKeyOutcome playback_activate(const AdminState& admin, const PlaybackConfig& playback) {
    switch (playback_row(playback.end_behavior, admin.focus_row)) {
        case PlaybackRow::ScaleMode:
            if (admin.focus_item < SCALE_MODE_BUTTONS.size())
                return apply(Action::SetScaleMode{SCALE_MODE_BUTTONS[admin.focus_item].value});
            break;
        case PlaybackRow::EndBehavior:
            if (admin.focus_item < END_BEHAVIOR_BUTTONS.size())
                return apply(Action::SetEndBehavior{END_BEHAVIOR_BUTTONS[admin.focus_item].value});
            break;
        case PlaybackRow::LoopPlaylist: return apply(Action::SetLoopPlaylist{!playback.loop_playlist});
        default: break;
    }
    return {};
}

SettingsKeyOutcome advanced_activate(const AdminState& admin, const Config& config) {
    switch (admin.focus_row) {
        case 0: return apply(Action::SetMockMode{!config.mock_mode, true});
        case 1: return apply(Action::SetFullscreen{!config.fullscreen});
        case 2: return apply(Action::SetAdminCodeEnabled{!config.admin_code_enabled});
        default: return {};
    }
}

// Steps are saved even when the clamp leaves the value as it was.
Outcome playback_step(AdminState& admin, const Config& config, int direction) {
    switch (playback_row(config.playback.end_behavior, admin.focus_row)) {
        case PlaybackRow::ScaleMode:
        case PlaybackRow::EndBehavior:
            if (direction < 0)
                item_left(admin);
            else
                item_right(admin, 3);
            break;
        case PlaybackRow::FadeDuration:
            return Action::SetFadeDuration{step_millis(config.playback.fade_duration_ms, direction)};
        case PlaybackRow::Cooldown:
            return Action::SetPlaybackCooldown{step_millis(config.playback_cooldown_ms, direction)};
        case PlaybackRow::LoopPlaylist:
        case PlaybackRow::None:
            if (direction < 0) return_to_tab_bar(admin);
            break;
    }
    return std::nullopt;
}

Outcome logo_step(AdminState& admin, const Config& config, int direction) {
    switch (admin.focus_row) {
        case 0:
        case 1:
            if (direction < 0)
                item_left(admin);
            else
                item_right(admin, admin.focus_row == 0 ? LOGO_RESET_ITEM : 3);
            break;
        case 2: return Action::SetLogoOpacity{step_opacity(config.logo.opacity, direction)};
        default:
            if (direction < 0) return_to_tab_bar(admin);
            break;
    }
    return std::nullopt;
}

// Left (-1) or Right (+1).
Outcome settings_sideways(AdminState& admin, const Config& config, int direction) {
    switch (tab_of(admin.screen)) {
        case SettingsTab::Logo: return logo_step(admin, config, direction);
        case SettingsTab::Playback: return playback_step(admin, config, direction);
        case SettingsTab::Videos:
        case SettingsTab::Advanced:
            if (direction < 0) return_to_tab_bar(admin);
            break;
    }
    return std::nullopt;
}

}  // namespace

void settings_row_down(AdminState& admin, const Config& config) {
    const uint32_t last = last_settings_row(tab_of(admin.screen), admin.videos.size(), config.playback.end_behavior);
    if (admin.focus_row < last) {
        ++admin.focus_row;
        admin.focus_item = 0;
    }
}

Outcome settings_left(AdminState& admin, const Config& config) { return settings_sideways(admin, config, -1); }
Outcome settings_right(AdminState& admin, const Config& config) { return settings_sideways(admin, config, +1); }

SettingsKeyOutcome settings_activate(const AdminState& admin, const Config& config) {
    switch (tab_of(admin.screen)) {
        case SettingsTab::Videos: return videos_activate(admin, config);
        case SettingsTab::Logo: return logo_activate(admin);
        case SettingsTab::Playback: return playback_activate(admin, config.playback);
        case SettingsTab::Advanced: return advanced_activate(admin, config);
    }
    return {};
}

}  // namespace tessivo
