/*
 * Turns one admin-mode key press into actions, reading AdminState without changing it.
 * translate_admin_key picks one of three key tables by the screen and the tab bar focus, so one
 * key can mean different things, and a key the table lacks gives an empty list. Escape goes
 * through escape_response instead.
 */
#include "app/admin_navigation.h"

namespace tessivo {

// Backs out one level per press: from an open tab to the tab bar, from the tab bar to Manage, and
// from Assign or Manage out of admin mode.
Actions escape_response(const AdminState& admin) {
    if (!is_settings(admin.screen)) return {Action::ExitAdmin{}};
    if (!admin.on_tab_bar) return {Action::FocusTabBar{}};
    // Two steps forward in the cycle: Settings -> Assign -> Manage.
    return {Action::SwitchScreen{}, Action::SwitchScreen{}};
}

namespace {

Actions list_screen_key(Key key) {
    switch (key) {
        case Key::ArrowUp: return {Action::Previous{}};
        case Key::ArrowDown: return {Action::Next{}};
        case Key::Tab: return {Action::SwitchScreen{}};
        case Key::Delete:
        case Key::Backspace: return {Action::DeleteSelected{}};
        default: return {};
    }
}

Actions tab_bar_key(Key key) {
    switch (key) {
        case Key::ArrowLeft: return {Action::Previous{}};
        case Key::ArrowRight: return {Action::Next{}};
        case Key::Enter: return {Action::OpenHighlightedTab{}};
        case Key::Delete:
        case Key::Backspace: return {Action::DeleteSelected{}};
        default: return {};
    }
}

Actions open_tab_key(Key key) {
    switch (key) {
        case Key::ArrowUp: return {Action::RowUp{}};
        case Key::ArrowDown: return {Action::RowDown{}};
        case Key::ArrowLeft: return {Action::Left{}};
        case Key::ArrowRight: return {Action::Right{}};
        case Key::Enter:
        case Key::Space: return {Action::Activate{}};
        case Key::Delete:
        case Key::Backspace: return {Action::DeleteSelected{}};
        default: return {};
    }
}

}  // namespace

Actions translate_admin_key(const AdminState& admin, const KeyPress& press) {
    // The screen is tested first because on_tab_bar can be true on Assign and Manage as well,
    // where it has no meaning.
    if (!is_settings(admin.screen)) return list_screen_key(press.key);
    return admin.on_tab_bar ? tab_bar_key(press.key) : open_tab_key(press.key);
}

}  // namespace tessivo
