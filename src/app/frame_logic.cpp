#include "app/frame_logic.h"

#include <algorithm>

#include "app/admin_navigation.h"
#include "app/apply_action.h"
#include "common/logging.h"

namespace tessivo {
namespace {

bool contains(const KeyPresses& keys, Key k) {
    return std::any_of(keys.begin(), keys.end(), [k](const KeyPress& p) { return p.key == k; });
}

void feed_tag_reader(KioskApp& app, const KeyPress& key, Actions& out) {
    // A single key may yield several events or none. The key's time goes along as the moment the
    // tag was entered.
    for (TagEvent& event : app.tag_reader.on_key(key.key, key.ctrl, key.shift, key.at)) {
        if (auto* tag = std::get_if<TagEvent::Tag>(&event.v)) {
            logs::core().info("RFID Tag detected: {}", tag->id);
            out.push_back(Action::TagScanned{std::move(tag->id), key.at});  // `key` is the Enter that ended it
        } else {
            logs::core().info("Admin trigger detected (Ctrl+Shift+A)");
            out.push_back(Action::AdminTrigger{});
        }
    }
}

// Ctrl+Shift+I opens the status screen from the idle screen; Up and Down scroll it.
std::optional<Action> status_key(const AppState& state, const KeyPress& key) {
    if (is_idle(state) && key.key == Key::I && key.ctrl && key.shift) return Action::OpenStatus{};
    if (!is_status(state)) return std::nullopt;
    if (key.key == Key::ArrowUp) return Action::ScrollStatus{-1};
    if (key.key == Key::ArrowDown) return Action::ScrollStatus{1};
    return std::nullopt;
}

}  // namespace

bool run_frame_logic(KioskApp& app, const KeyPresses& keys) {
    end_of_video_step(app);
    app.player.keep_audio_ready(app.effects.now());

    if (app.update_receiver) {
        if (auto outcome = app.update_receiver->try_receive()) {
            app.metrics->set_update_available(std::holds_alternative<UpdateCheckOutcome::Available>(outcome->v));
            app.update_outcome = std::move(*outcome);
        }
    }
    app.metrics->set_dropped_pictures(app.player.frames_dropped());

    Actions actions;
    bool quit = false;
    const bool ctrl_q =
        std::any_of(keys.begin(), keys.end(), [](const KeyPress& p) { return p.key == Key::Q && p.ctrl; });
    if (ctrl_q) {
        logs::core().info("Ctrl+Q pressed, quitting...");
        quit = true;
    } else {
        bool handle_keys = true;
        if (contains(keys, Key::Escape)) {
            if (const auto* admin = std::get_if<AdminState>(&app.state)) {
                actions = escape_response(*admin);
                handle_keys = false;
            } else if (is_status(app.state)) {
                actions.push_back(Action::CloseStatus{});
                handle_keys = false;
            } else if (is_idle(app.state)) {
                logs::core().info("ESC pressed in idle mode, quitting...");
                quit = true;
                handle_keys = false;
            }
        }
        if (handle_keys) {
            for (const KeyPress& key : keys) {
                if (app.key_logging && !key.name.empty() && logs::core().should_log(spdlog::level::info))
                    logs::core().info("Key pressed: {}", key.name);
                const auto* admin = std::get_if<AdminState>(&app.state);
                // The Enter of a reader's burst completes its tag; were it also
                // navigation, a scan would press the focused settings button.
                const bool from_reader = key.reader_only || app.tag_reader.ends_burst(key.key, key.at);
                if (admin && !from_reader) {
                    Actions nav = translate_admin_key(*admin, key);
                    actions.insert(actions.end(), nav.begin(), nav.end());
                }
                if (auto status = status_key(app.state, key); status && !from_reader) actions.push_back(*status);
                feed_tag_reader(app, key, actions);
            }
        }
    }
    // Before the keys' actions, so a tag is looked up in the newest mapping;
    // finished saves first, so that a reload that replaces an assignment
    // comes after the assignment's outcome.
    Actions earlier = app.background->take_finished();
    if (app.file_reloader) {
        Actions reloads = app.file_reloader->take_ready();
        earlier.insert(earlier.end(), reloads.begin(), reloads.end());
    }
    actions.insert(actions.begin(), earlier.begin(), earlier.end());
    apply_actions(app, actions);
    if (app.file_reloader) app.file_reloader->set_video_directory(app.config.video_directory);
    return quit;
}

}  // namespace tessivo
