/*
 * Turns key presses on a settings tab into focus moves and setting changes. Down only moves the
 * focus; Left, Right and activation pick the tab from the admin record's screen, and focus_row and
 * focus_item then tell which control is meant. A changed setting is written into app.config first
 * and then saved with save_config, while focus moves touch only the admin record. Dialog results
 * and clearing the video order go through apply_action instead.
 */
#include "app/settings_keys.h"

#include "app/apply_action.h"
#include "app/kiosk_app.h"
#include "app/settings_rows.h"

namespace tessivo {
namespace {

// RowDown/Left/Right/Activate reach us only on a settings tab (apply_action
// checks), so the admin record is there.
AdminState& admin_of(KioskApp& app) { return std::get<AdminState>(app.state); }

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

// step_opacity does the clamping, so Right at 1.0 stores 1.0 again and still saves.
void step_opacity_by(KioskApp& app, int direction) {
    app.config.logo.opacity = step_opacity(app.config.logo.opacity, direction);
    save_config(app);
}

// Saved even when the clamp leaves the value as it was.
void step_millis_by(KioskApp& app, uint64_t& setting, int direction) {
    setting = step_millis(setting, direction);
    save_config(app);
}

void toggle(KioskApp& app, bool& setting) {
    setting = !setting;
    save_config(app);
}

// Like the Reset button, but quiet: no log line and no "Logo updated".
void reset_logo_quietly(KioskApp& app) {
    app.config.logo.path.clear();
    save_config(app);
    app.idle_screen.reset_logo();
    app.update_outcome.reset();
}

void open_logo_dialog(KioskApp& app) {
    // The hook may be unset, and then the key does nothing. A hook that returns no path changes
    // nothing either.
    if (!app.hooks.choose_image_file) return;
    if (auto chosen = app.hooks.choose_image_file()) apply_action(app, Action::SetLogoPath{*chosen});
}

void open_folder_dialog(KioskApp& app) {
    if (!app.hooks.choose_folder) return;
    // The hook is handed the current video folder, and the setting changes only when it returns a
    // folder.
    if (auto chosen = app.hooks.choose_folder(app.config.video_directory))
        apply_action(app, Action::SetVideoDirectory{*chosen});
}

void logo_activate(KioskApp& app, const AdminState& admin) {
    switch (admin.focus_row) {
        case 0:
            if (admin.focus_item == LOGO_BROWSE_ITEM)
                open_logo_dialog(app);
            else if (admin.focus_item == LOGO_RESET_ITEM)
                reset_logo_quietly(app);
            break;
        case 1:
            // focus_item indexes the button array, so its bound is checked first; item 2, for
            // example, picks Stretched.
            if (admin.focus_item < LOGO_MODE_BUTTONS.size()) {
                app.config.logo.display_mode = LOGO_MODE_BUTTONS[admin.focus_item].value;
                save_config(app);
            }
            break;
        // Row 2 is the opacity slider, which answers only to Left and Right.
        default: break;
    }
}

void videos_activate(KioskApp& app, const AdminState& admin) {
    // Rows 2 and up are the videos themselves, and activating one of them does nothing here.
    if (admin.focus_row == 0) {
        open_folder_dialog(app);
    } else if (admin.focus_row == 1) {
        // Only what the "Reset to Alphabetical" button would do, and it is
        // shown only while an order is stored (and the playlist, which holds
        // every listed video, is not empty).
        if (!app.config.playback.video_order.empty() && !admin.videos.empty())
            apply_action(app, Action::ClearVideoOrder{});
    }
}

void playback_activate(KioskApp& app, const AdminState& admin) {
    auto& playback = app.config.playback;
    // The same row number can mean different controls: row 2 is the loop switch under
    // PlayNextVideo, but a slider under the other behaviours, where activation falls through to
    // the default case.
    switch (playback_row(playback.end_behavior, admin.focus_row)) {
        case PlaybackRow::ScaleMode:
            if (admin.focus_item < SCALE_MODE_BUTTONS.size()) {
                playback.scale_mode = SCALE_MODE_BUTTONS[admin.focus_item].value;
                save_config(app);
            }
            break;
        case PlaybackRow::EndBehavior:
            if (admin.focus_item < END_BEHAVIOR_BUTTONS.size()) {
                // This can change what rows 2 and 3 stand for. The focus is on row 1 here, which
                // means the same under every behaviour, so it stays valid.
                playback.end_behavior = END_BEHAVIOR_BUTTONS[admin.focus_item].value;
                save_config(app);
            }
            break;
        case PlaybackRow::LoopPlaylist: toggle(app, playback.loop_playlist); break;
        default: break;
    }
}

// Each of the three rows is a single switch, so focus_item plays no part.
void advanced_activate(KioskApp& app, const AdminState& admin) {
    switch (admin.focus_row) {
        // Only the stored flag: the running tag reader and key logging stay.
        case 0: toggle(app, app.config.mock_mode); break;
        case 1: toggle(app, app.config.fullscreen); break;
        case 2: toggle(app, app.config.admin_code_enabled); break;
        default: break;
    }
}

// Left and Right depend on the kind of row: on buttons they move the focus, on sliders they change
// and save the value at once. Left on a slider therefore does not lead to the tab bar.
void playback_step(KioskApp& app, AdminState& admin, int direction) {
    auto& playback = app.config.playback;
    switch (playback_row(playback.end_behavior, admin.focus_row)) {
        case PlaybackRow::ScaleMode:
        case PlaybackRow::EndBehavior:
            // Both rows have four buttons, so 3 is the last index. Moving only shifts the focus;
            // activation makes the choice.
            if (direction < 0)
                item_left(admin);
            else
                item_right(admin, 3);
            break;
        case PlaybackRow::FadeDuration: step_millis_by(app, playback.fade_duration_ms, direction); break;
        case PlaybackRow::Cooldown: step_millis_by(app, app.config.playback_cooldown_ms, direction); break;
        case PlaybackRow::LoopPlaylist:
        case PlaybackRow::None:
            if (direction < 0) return_to_tab_bar(admin);
            break;
    }
}

void logo_step(KioskApp& app, AdminState& admin, int direction) {
    switch (admin.focus_row) {
        case 0:
        case 1:
            // Row 0 ends at item 1 (Reset) and row 1 at item 3 (Tiled).
            if (direction < 0)
                item_left(admin);
            else
                item_right(admin, admin.focus_row == 0 ? LOGO_RESET_ITEM : 3);
            break;
        case 2: step_opacity_by(app, direction); break;
        default:
            if (direction < 0) return_to_tab_bar(admin);
            break;
    }
}

// Left (-1) or Right (+1).
void settings_sideways(KioskApp& app, int direction) {
    AdminState& admin = admin_of(app);
    switch (tab_of(admin.screen)) {
        case SettingsTab::Logo: logo_step(app, admin, direction); break;
        case SettingsTab::Playback: playback_step(app, admin, direction); break;
        case SettingsTab::Videos:
        case SettingsTab::Advanced:
            // No row of these tabs has items side by side to move between, so Left goes straight
            // to the tab bar and Right does nothing.
            if (direction < 0) return_to_tab_bar(admin);
            break;
    }
}

}  // namespace

// The last row is worked out on each press, because the video count and the end behaviour both
// move it. Down stops there without wrapping, and the item returns to 0 since rows differ in their
// number of buttons.
void settings_row_down(KioskApp& app) {
    AdminState& admin = admin_of(app);
    const uint32_t last =
        last_settings_row(tab_of(admin.screen), admin.videos.size(), app.config.playback.end_behavior);
    if (admin.focus_row < last) {
        ++admin.focus_row;
        admin.focus_item = 0;
    }
}

void settings_left(KioskApp& app) { settings_sideways(app, -1); }
void settings_right(KioskApp& app) { settings_sideways(app, +1); }

void settings_activate(KioskApp& app) {
    // Each branch reads the admin record before a dialog's action changes it.
    const AdminState& admin = admin_of(app);
    switch (tab_of(admin.screen)) {
        case SettingsTab::Videos: videos_activate(app, admin); break;
        case SettingsTab::Logo: logo_activate(app, admin); break;
        case SettingsTab::Playback: playback_activate(app, admin); break;
        case SettingsTab::Advanced: advanced_activate(app, admin); break;
    }
}

}  // namespace tessivo
