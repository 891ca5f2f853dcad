#include "app/apply_action.h"

#include <algorithm>
#include <utility>

#include "app/admin_navigation.h"
#include "app/attract_loop.h"
#include "app/play_events.h"
#include "app/settings_keys.h"
#include "app/status_rows.h"
#include "common/logging.h"
#include "os/utf8_path.h"
#include "player/video_library.h"

namespace tessivo {
namespace {

// Merges several lambdas into one callable for std::visit. There is no catch-all among the lambdas
// used here, so a new state or action type without a handler stops the build instead of being
// dropped silently.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// GCC deduces this itself; clang (and so clang-tidy) needs the guide.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void log_failed_save(const Error& error) {
    logs::core().error("Failed to save config: {}", error.message);
    logs::log_cause(logs::core(), error);
}

// Writes config to config_path in the background (a burst of key presses
// must not wait for the disk); a failure is logged as "Failed to save config: {}".
void save_config(KioskApp& app) {
    if (Status handed_over = app.effects.save(app.config, SaveTiming::InBackground); !handed_over)
        log_failed_save(handed_over.error());
}

// The same, waiting for the write: for changes whose status text must not
// claim a success that did not happen. Logs the failure and returns it.
Status save_config_now(KioskApp& app) {
    Status saved = app.effects.save(app.config, SaveTiming::Waiting);
    if (!saved) log_failed_save(saved.error());
    return saved;
}

// Null outside assignment mode, which callers use as their mode check. The pointer goes into
// app.state, so it must not be used after the state is assigned again.
AdminState* admin_of(KioskApp& app) { return std::get_if<AdminState>(&app.state); }

// Writes mapping.json on the background thread: a file of a million tags
// takes the best part of a second. `outcome` is applied, with the save's
// failure if any, as soon as the write has ended.
void save_mappings(KioskApp& app, Action::MappingSaved outcome) {
    app.mapping_store->save_asked();
    auto task = [store = app.mapping_store, outcome = std::move(outcome)]() mutable -> std::optional<Action> {
        // The newest contents: a save that waited behind another writes what is in force now.
        if (Status written = store->write(store->contents(), true); !written) outcome.failure = written.error();
        return Action(std::move(outcome));
    };
    if (auto done = app.background->run(std::move(task), app.background_wait)) apply_action(app, *done);
}

void on_mapping_saved(KioskApp& app, const Action::MappingSaved& saved) {
    AdminState* admin = admin_of(app);
    const std::string& tag = saved.tag;
    if (!saved.video) {  // a deletion
        if (saved.failure) {
            logs::core().error("Failed to delete mapping: {}", saved.failure->message);
            logs::log_cause(logs::core(), *saved.failure);
            if (admin) admin->message = "ERROR: " + saved.failure->message;
        } else {
            logs::core().info("Deleted mapping for tag: {}", tag);
            if (admin) admin->message = "DELETED: Tag " + tag;
        }
        return;
    }
    const PendingScan scan{saved.entered, saved.scanned_at};
    if (saved.failure) {
        logs::core().error("Failed to save mapping: {}", saved.failure->message);
        logs::log_cause(logs::core(), *saved.failure);
        if (admin) admin->message = "ERROR: Failed to save mapping";
        note_scan(app, scan, tag, saved.video, ScanOutcome::Failed);
        return;
    }
    note_scan(app, scan, tag, saved.video, ScanOutcome::Assigned);
    // Another program's mapping may have replaced it meanwhile; the screen says so already.
    if (admin && app.mapping_store->lookup(tag) == saved.video)
        admin->message = "SUCCESS: " + tag + " -> " + *saved.video;
}

// Large lists are freed off the frame loop.
void discard_admin_lists(KioskApp& app) {
    if (AdminState* admin = admin_of(app)) app.background->discard(std::move(admin->mappings));
}

// Starts the video of a scanned tag; false (logged and counted) when it
// cannot start, leaving what plays as it was.
bool start_scanned_video(KioskApp& app, PendingScan scan, const std::string& tag, const std::string& video,
                         bool hold_picture) {
    const std::string path = video_path(app.config.video_directory, video);
    if (!app.effects.file_exists(path)) {
        logs::core().warn("Video file not found: {}", path);
        note_scan(app, scan, tag, video, ScanOutcome::FileNotFound);
        note_play_error(app);
        return false;
    }
    scan.gain_db = app.effects.loudness_gain_db(path);
    if (scan.gain_db)
        logs::core().info("Tag {} -> playing {} gain={:+.1f}dB", tag, video, *scan.gain_db);
    else
        logs::core().info("Tag {} -> playing {}", tag, video);
    const ScanOutcome outcome = scan.outcome;
    if (outcome == ScanOutcome::Switched) note_video_end(app, EndReason::Switched);
    if (outcome == ScanOutcome::Restarted) note_video_end(app, EndReason::Restarted);
    restore_visitor_volume(app);
    if (auto played = app.effects.play(path); !played) {
        logs::core().error("Failed to play video: {}", played.error().message);
        logs::log_cause(logs::core(), played.error());
        note_scan(app, scan, tag, video, ScanOutcome::Failed);
        note_play_error(app);
        return false;
    }
    // Playing once its first picture is ready; logged once it is on screen.
    app.state = OpeningState{path, tag, scan, hold_picture};
    return true;
}

// A scan while a video plays or opens: exhibit.json's while_playing decides.
void on_tag_while_playing(KioskApp& app, PendingScan scan, const std::string& tag, const std::string& current_tag,
                          Instant current_started, bool picture_shown) {
    const auto video = app.mapping_store->lookup(tag);
    const WhilePlaying rule = app.exhibit.while_playing;
    const bool same = tag == current_tag;
    bool starts = false;
    if (video && rule == WhilePlaying::Switch && !same) {
        scan.outcome = ScanOutcome::Switched;
        starts = true;
    } else if (video && rule == WhilePlaying::Restart && same) {
        // Within the cooldown a scan is a tag still on the reader, not a new visitor.
        const auto cooldown = std::chrono::milliseconds(app.config.playback_cooldown_ms);
        scan.outcome = ScanOutcome::Restarted;
        starts = saturating_elapsed(current_started, app.effects.now()) >= cooldown;
    }
    if (starts) {
        logs::core().info("Tag scanned while playing: {} ({})",
                          rule == WhilePlaying::Switch ? "switching" : "restarting", tag);
        start_scanned_video(app, scan, tag, *video, picture_shown);
        return;
    }
    logs::core().info("Tag scan ignored (video playing)");
    note_scan(app, scan, tag, video, ScanOutcome::IgnoredPlaying);
}

void on_tag_scanned(KioskApp& app, const Action::TagScanned& scanned) {
    const std::string& tag = scanned.tag;
    const PendingScan scan{scanned.entered, app.wall_now()};
    std::visit(Overloaded{
                   [&](IdleState&) {
                       const auto video = app.mapping_store->lookup(tag);
                       if (!video) {
                           logs::core().warn("Unknown tag: {}", tag);
                           note_scan(app, scan, tag, std::nullopt, ScanOutcome::UnknownTag);
                           return;
                       }
                       // The attract loop's picture stays up until the tagged video's first one.
                       start_scanned_video(app, scan, tag, *video, attract_picture_shown(app));
                   },
                   [&](PlayingState& playing) {
                       const std::string current = playing.tag;
                       // Under a fade the picture is no longer as it was: the logo waits instead.
                       on_tag_while_playing(app, scan, tag, current, playing.started, !playing.fade);
                   },
                   [&](StatusState&) { logs::core().info("Tag scan ignored (status screen)"); },
                   [&](OpeningState& opening) {
                       const std::string current = opening.tag;
                       // Not started yet: as at its start.
                       on_tag_while_playing(app, scan, tag, current, app.effects.now(), opening.hold_picture);
                   },
                   [&](AdminState& admin) {
                       if (admin.selected_video >= admin.videos.size()) return;
                       const std::string video = admin.videos[admin.selected_video];
                       logs::core().info("Mapping tag {} to {}", tag, video);
                       admin.scanned_tag = tag;
                       admin.assigned = std::make_pair(tag, video);
                       app.mapping_store->change(tag, video);  // in force at once, whatever the save does
                       save_mappings(app, Action::MappingSaved{tag, video, std::nullopt, scan.entered, scan.at});
                   },
               },
               app.state);
}

void on_delete_selected(KioskApp& app) {
    AdminState* admin = admin_of(app);
    if (!admin) return;
    const auto pair = take_selected_mapping(*admin);
    if (!pair) return;
    const std::string& tag = pair->first;
    if (admin->assigned && admin->assigned->first == tag) admin->assigned.reset();
    app.mapping_store->change(tag, std::nullopt);
    save_mappings(app, Action::MappingSaved{tag, std::nullopt, std::nullopt});
}

void on_set_video_directory(KioskApp& app, const std::string& path) {
    logs::core().info("Setting video directory to: {}", path);
    app.config.video_directory = path;
    const Status saved = save_config_now(app);
    if (AdminState* admin = admin_of(app)) {
        auto listed = app.effects.list_videos(path);
        if (!saved) {
            // The folder is in use, but the next start would not find it.
            if (listed) admin->videos = std::move(listed.value());
            admin->selected_video = 0;
            admin->settings_message = "Error: " + saved.error().message;
        } else if (listed) {
            admin->videos = std::move(listed.value());
            admin->selected_video = 0;
            admin->settings_message = "Video directory updated";
        } else {
            admin->settings_message = "Error: " + listed.error().message;
        }
    }
}

void on_set_logo_path(KioskApp& app, const Action::SetLogoPath& set) {
    if (!set.quiet) logs::core().info("Setting logo path to: {}", set.path);
    app.config.logo.path = set.path;
    // The quiet reset shows no outcome, so it need not wait for the disk.
    std::optional<Status> saved;
    if (set.quiet)
        save_config(app);
    else
        saved = save_config_now(app);
    app.idle_screen.reset_logo();
    app.update_outcome.reset();
    AdminState* admin = admin_of(app);
    if (admin && saved)
        admin->settings_message = *saved ? std::string("Logo updated") : "Error: " + saved->error().message;
}

void on_move_video(KioskApp& app, const std::string& name, bool up) {
    auto& order = app.config.playback.video_order;
    if (order.empty()) {
        auto listed = app.effects.list_videos(app.config.video_directory);
        if (!listed) return;
        order = std::move(listed.value());  // filled in memory only; saved with the next change
    }
    const auto it = std::find(order.begin(), order.end(), name);
    if (it == order.end()) return;
    if (up) {
        if (it == order.begin()) return;
        std::iter_swap(it, it - 1);
    } else {
        if (it + 1 == order.end()) return;
        std::iter_swap(it, it + 1);
    }
    save_config(app);
}

// Whether another program's version of a file, read after `own_saves_before`
// of the kiosk's saves had reached it, is the later write. The order in which
// the writes reached the file decides: a save of the kiosk's that reached it
// after that version was read, or has yet to, replaces it. The log says
// whose write won.
bool take_over(KioskApp& app, const std::string& path, FileVersion version, uint64_t own_saves_before) {
    if (app.known_files->own_save_since(path, own_saves_before)) {
        app.known_files->note_replaced_by_own_save(path, version);
        return false;
    }
    if (app.known_files->kiosk_wrote_since_taken_over(path))
        logs::core().warn("{} was changed by the kiosk and by another program; the other program's later write wins",
                          path);
    else
        logs::core().info("{} was changed by another program; reloaded", path);
    app.known_files->remember(path, version);
    return true;
}

void show_videos(KioskApp& app, const std::optional<std::vector<std::string>>& videos) {
    app.idle_screen.set_video_count(videos ? static_cast<uint32_t>(videos->size()) : 0, app.effects.now());
    if (AdminState* admin = admin_of(app)) replace_videos(*admin, videos ? *videos : std::vector<std::string>{});
}

void on_config_file_changed(KioskApp& app, const Action::ConfigFileChanged& changed) {
    if (!take_over(app, app.config_path, changed.version, changed.own_saves_before)) return;
    const Config before = std::exchange(app.config, changed.config);
    // The stored mock mode is not the running one: that follows --mock. A new
    // gap limit keeps the duplicate memory, so a tag left on the reader does
    // not play twice.
    if (before.input_timeout_ms != app.config.input_timeout_ms) app.tag_reader.set_timeout(app.config.input_timeout_ms);
    if (before.logo.path != app.config.logo.path) app.idle_screen.reload_logo();
    if (before.video_directory != app.config.video_directory) {
        logs::core().info("Video directory: {}", app.config.video_directory);
        stop_attract(app);  // its videos are another folder's now
        retry_attract(app);
        show_videos(app, changed.videos);
    }
}

// Sound follows at once, gliding to its new level; another output is taken
// up when the next video starts.
void on_exhibit_file_changed(KioskApp& app, const Action::ExhibitFileChanged& changed) {
    const ExhibitSettings before = std::exchange(app.exhibit, changed.exhibit);
    app.player.set_volume(static_cast<float>(sound_volume(app.exhibit, VideoPlayer::kDefaultVolume)));
    if (before.attract != app.exhibit.attract || before.sound.max_volume != app.exhibit.sound.max_volume) {
        // Started again with the new list and its own level at the next frame.
        stop_attract(app);
        retry_attract(app);
    } else if (const auto* idle = std::get_if<IdleState>(&app.state); idle && idle->attract) {
        app.effects.set_volume(static_cast<float>(std::min(app.exhibit.attract.volume, app.exhibit.sound.max_volume)));
    }
    if (before.sound.device != app.exhibit.sound.device) app.player.set_audio_device(app.exhibit.sound.device);
}

// The status line tells the operator when another program's file undid the
// assignment just made: the tag plays what that file says.
void note_replaced_assignment(KioskApp& app, AdminState& admin) {
    if (!admin.assigned) return;
    const auto& [tag, video] = *admin.assigned;
    const auto now = app.mapping_store->lookup(tag);
    if (now == video) return;
    admin.message = now ? "REPLACED: another program's mapping file maps " + tag + " to " + *now
                        : "REPLACED: another program's mapping file has no video for " + tag;
    admin.assigned.reset();
}

void on_mapping_file_changed(KioskApp& app, const Action::MappingFileChanged& changed) {
    if (!changed.table) return;  // taken already
    auto table = std::move(changed.table);
    auto sorted = std::move(changed.sorted);
    if (!take_over(app, app.mapping_store->path(), changed.version, changed.own_saves_before)) {
        app.background->discard(std::move(table));
        app.background->discard(std::move(sorted));
        return;
    }
    app.background->discard(app.mapping_store->replace_all(std::move(*table)));
    app.background->discard(std::move(table));
    if (AdminState* admin = admin_of(app)) {
        if (!sorted) {
            sorted = std::make_shared<std::vector<std::pair<std::string, std::string>>>(app.mapping_store->snapshot());
            sort_mappings(*sorted);
        }
        app.background->discard(replace_mappings(*admin, std::move(*sorted)));
        admin->mappings_request = 0;  // a listing still being taken is older
        note_replaced_assignment(app, *admin);
    }
    app.background->discard(std::move(sorted));
}

void on_mappings_listed(KioskApp& app, const Action::MappingsListed& listed) {
    AdminState* admin = admin_of(app);
    if (!listed.sorted) return;  // taken already
    auto sorted = std::move(listed.sorted);
    if (!admin || admin->mappings_request != listed.request) {  // admin mode was left or entered again
        app.background->discard(std::move(sorted));
        return;
    }
    admin->mappings_request = 0;
    app.background->discard(replace_mappings(*admin, std::move(*sorted)));
    app.background->discard(std::move(sorted));
}

void on_video_folder_changed(KioskApp& app, const Action::VideoFolderChanged& changed) {
    if (changed.folder != app.config.video_directory) return;  // the folder was changed meanwhile
    logs::core().info("Video folder changed: {} videos", changed.videos ? changed.videos->size() : 0);
    retry_attract(app);  // a missing attract video may be there now
    show_videos(app, changed.videos);
}

// Runs f on the admin state and drops the action in other modes, so navigation functions need no
// mode check of their own.
template <class F>
void on_admin(KioskApp& app, F&& f) {
    if (AdminState* admin = admin_of(app)) f(*admin);
}

// Settings keys act only on a settings tab.
AdminState* settings_admin(KioskApp& app) {
    AdminState* admin = admin_of(app);
    return admin && is_settings(admin->screen) ? admin : nullptr;
}

// A settings key's change of a setting is the action it stands for, applied
// once the key has let go of the admin record.
template <class Key>
void on_settings_step(KioskApp& app, Key&& key) {
    AdminState* admin = settings_admin(app);
    if (!admin) return;
    if (std::optional<Action> change = key(*admin, app.config)) apply_action(app, *change);
}

// The dialogs open inside the frame that took the key, as a click's do.
void open_settings_dialog(KioskApp& app, SettingsDialog dialog) {
    switch (dialog) {
        case SettingsDialog::None: break;
        case SettingsDialog::LogoImage:
            if (!app.hooks.choose_image_file) return;
            if (auto chosen = app.hooks.choose_image_file()) apply_action(app, Action::SetLogoPath{*chosen});
            break;
        case SettingsDialog::VideoFolder:
            if (!app.hooks.choose_folder) return;
            if (auto chosen = app.hooks.choose_folder(app.config.video_directory))
                apply_action(app, Action::SetVideoDirectory{*chosen});
            break;
    }
}

void on_settings_activate(KioskApp& app) {
    AdminState* admin = settings_admin(app);
    if (!admin) return;
    const SettingsKeyOutcome outcome = settings_activate(*admin, app.config);
    if (outcome.action) apply_action(app, *outcome.action);
    open_settings_dialog(app, outcome.dialog);
}

}  // namespace

void enter_admin(KioskApp& app) {
    logs::core().info("Entering assignment mode");
    note_video_end(app, EndReason::Admin);
    app.effects.stop();
    AdminState admin;
    if (auto listed = app.effects.list_videos(app.config.video_directory)) {
        admin.videos = std::move(listed.value());
    } else {
        logs::core().error("Failed to list videos: {}", listed.error().message);
    }
    // The mappings as they are now, copied and sorted on the background thread.
    const uint64_t request = ++app.mapping_lists_asked;
    admin.mappings_request = request;
    discard_admin_lists(app);
    app.state = std::move(admin);
    auto task = [contents = app.mapping_store->contents(), request]() -> std::optional<Action> {
        auto sorted = std::make_shared<std::vector<std::pair<std::string, std::string>>>(contents.pairs());
        sort_mappings(*sorted);
        return Action::MappingsListed{request, std::move(sorted)};
    };
    if (auto done = app.background->run(std::move(task), app.background_wait)) apply_action(app, *done);
}

// The status screen, from the idle screen only, as admin mode asks for its
// code; and only with an exhibit file in force, which is what brings it.
void open_status(KioskApp& app) {
    if (!is_idle(app.state) || !app.config.admin_code_enabled || !app.exhibit.present) return;
    logs::core().info("Opening the status screen");
    stop_attract(app);  // as admin mode does; it starts again on leaving
    StatusState status;
    if (auto listed = app.effects.list_videos(app.config.video_directory)) {
        status.videos = std::move(listed.value());
    } else {
        logs::core().error("Failed to list videos: {}", listed.error().message);
    }
    status.mappings = app.mapping_store->snapshot();
    sort_mappings(status.mappings);
    app.state = std::move(status);
}

void scroll_status(KioskApp& app, int rows) {
    auto* status = std::get_if<StatusState>(&app.state);
    if (!status) return;
    const size_t count = status_rows(app, *status).size();
    const auto wanted = static_cast<int64_t>(status->first_row) + rows;
    status->first_row =
        static_cast<size_t>(std::clamp<int64_t>(wanted, 0, count == 0 ? 0 : static_cast<int64_t>(count) - 1));
}

void apply_action(KioskApp& app, const Action& action) {
    std::visit(Overloaded{
                   [&](const Action::TagScanned& a) { on_tag_scanned(app, a); },
                   [&](const Action::AdminTrigger&) {
                       if (app.config.admin_code_enabled) enter_admin(app);
                   },
                   [&](const Action::ExitAdmin&) {
                       logs::core().info("Exiting assignment mode");
                       discard_admin_lists(app);
                       app.state = IdleState{};
                       app.tag_reader.clear_buffer();
                   },
                   [&](const Action::Previous&) { on_admin(app, navigate_previous); },
                   [&](const Action::Next&) { on_admin(app, navigate_next); },
                   [&](const Action::SwitchScreen&) { on_admin(app, switch_screen); },
                   [&](const Action::DeleteSelected&) { on_delete_selected(app); },
                   [&](const Action::OpenHighlightedTab&) { on_admin(app, open_highlighted_tab); },
                   [&](const Action::FocusTabBar&) { on_admin(app, focus_tab_bar); },
                   [&](const Action::SetVideoDirectory& a) { on_set_video_directory(app, a.path); },
                   [&](const Action::SetLogoPath& a) { on_set_logo_path(app, a); },
                   [&](const Action::SetLogoDisplayMode& a) {
                       if (!a.quiet) logs::core().info("Setting logo display mode to: {}", label(a.mode));
                       app.config.logo.display_mode = a.mode;
                       save_config(app);
                   },
                   [&](const Action::SetLogoOpacity& a) {
                       app.config.logo.opacity = std::clamp(a.opacity, 0.0f, 1.0f);
                       save_config(app);
                   },
                   [&](const Action::SetScaleMode& a) {
                       app.config.playback.scale_mode = a.mode;
                       save_config(app);
                   },
                   [&](const Action::SetEndBehavior& a) {
                       app.config.playback.end_behavior = a.behavior;
                       save_config(app);
                   },
                   [&](const Action::SetPlaybackCooldown& a) {
                       app.config.playback_cooldown_ms = a.ms;
                       save_config(app);
                   },
                   [&](const Action::SetMockMode& a) {
                       app.config.mock_mode = a.on;
                       if (!a.stored_only) {
                           app.key_logging = a.on;
                           app.tag_reader = TagReader(app.config.input_timeout_ms, a.on);
                       }
                       save_config(app);
                   },
                   [&](const Action::SetFullscreen& a) {
                       app.config.fullscreen = a.on;
                       save_config(app);
                   },
                   [&](const Action::SetAdminCodeEnabled& a) {
                       app.config.admin_code_enabled = a.on;
                       save_config(app);
                   },
                   [&](const Action::MoveVideoUp& a) { on_move_video(app, a.name, true); },
                   [&](const Action::MoveVideoDown& a) { on_move_video(app, a.name, false); },
                   [&](const Action::ClearVideoOrder&) {
                       app.config.playback.video_order.clear();
                       save_config(app);
                   },
                   [&](const Action::SetLoopPlaylist& a) {
                       app.config.playback.loop_playlist = a.on;
                       save_config(app);
                   },
                   [&](const Action::SetFadeDuration& a) {
                       app.config.playback.fade_duration_ms = a.ms;
                       save_config(app);
                   },
                   [&](const Action::RowUp&) { on_admin(app, row_up); },
                   [&](const Action::RowDown&) {
                       if (AdminState* admin = settings_admin(app)) settings_row_down(*admin, app.config);
                   },
                   [&](const Action::Left&) { on_settings_step(app, settings_left); },
                   [&](const Action::Right&) { on_settings_step(app, settings_right); },
                   [&](const Action::Activate&) { on_settings_activate(app); },
                   [&](const Action::ConfigFileChanged& a) { on_config_file_changed(app, a); },
                   [&](const Action::MappingFileChanged& a) { on_mapping_file_changed(app, a); },
                   [&](const Action::VideoFolderChanged& a) { on_video_folder_changed(app, a); },
                   [&](const Action::MappingSaved& a) { on_mapping_saved(app, a); },
                   [&](const Action::MappingsListed& a) { on_mappings_listed(app, a); },
                   [&](const Action::ExhibitFileChanged& a) { on_exhibit_file_changed(app, a); },
                   [&](const Action::OpenStatus&) { open_status(app); },
                   [&](const Action::ScrollStatus& a) { scroll_status(app, a.rows); },
                   [&](const Action::CloseStatus&) {
                       if (!is_status(app.state)) return;
                       logs::core().info("Closing the status screen");
                       app.state = IdleState{};
                       app.tag_reader.clear_buffer();
                   },
               },
               static_cast<const ActionVariant&>(action));
}

// Applied strictly in list order, each action seeing what the ones before it left. A mapping
// reload placed before a scan therefore decides which video that scan plays.
void apply_actions(KioskApp& app, const Actions& list) {
    for (const Action& a : list) apply_action(app, a);
}

}  // namespace tessivo
