#include "ui/kiosk_frame.h"

#include <imgui.h>

#include "app/apply_action.h"
#include "app/frame_logic.h"
#include "ui/admin_screen.h"
#include "ui/font_refresh.h"
#include "ui/idle_screen.h"
#include "ui/placement.h"
#include "ui/shown_texts.h"
#include "ui/status_screen.h"
#include "ui/ui_style.h"

namespace tessivo {
namespace {

// Videos converted to BGRA are converted to the size they take on screen, so
// a picture larger than the window costs no more memory or upload than one
// that fits.
PlayerOptions view_options(ScaleMode mode, const Rect& screen, PictureKind pictures, bool loops) {
    PlayerOptions options;
    options.pictures = pictures;
    options.looping = loops;
    options.shown_size = [mode, screen](int width, int height) {
        const auto covered = covered_pixels(mode, width, height, screen);
        return covered ? PictureSize{covered->first, covered->second} : PictureSize{width, height};
    };
    return options;
}

}  // namespace

FrameOutcome KioskFrame::run(KioskApp& app, const KeyPresses& keys, SteadyClock::duration present_lead) {
    ui_style::apply_window_style();
    FrameOutcome outcome;
    const ViewOptionsFor wanted = follow_window(app);
    outcome.quit = run_frame_logic(app, keys);

    const Instant now = app.effects.now();
    Actions actions;
    // While a video opens, the player wakes the shell once its first picture is ready.
    const auto* opening = std::get_if<OpeningState>(&app.state);
    const auto* idle = std::get_if<IdleState>(&app.state);
    const AttractPlay* attract = idle && idle->attract && !idle->attract->opening ? &*idle->attract : nullptr;
    if (attract) {
        const VideoPanelOutcome drawn =
            video_panel_.draw(app.player.view(), attract->started, app.config.playback.scale_mode, now, present_lead);
        prepare_logo(app.idle_screen, app.config, now, logo_loading_);
        draw_idle_over_video(app.idle_screen, app.config, now, app.exhibit.attract.show_logo);
        outcome.picture_changed = drawn.uploaded || drawn.subtitles_changed;
        outcome.covers_window = drawn.covers_window;
        outcome.wake_at = drawn.next_due;
        outcome.shown = shown_play(attract->started, attract->video_path, true, drawn);
    } else if (const auto* playing = std::get_if<PlayingState>(&app.state)) {
        const VideoPanelOutcome drawn =
            video_panel_.draw(app.player.view(), playing->started, app.config.playback.scale_mode, now, present_lead);
        outcome.picture_changed = drawn.uploaded || drawn.subtitles_changed;
        outcome.covers_window = drawn.covers_window;
        outcome.wake_at = drawn.next_due;
        outcome.shown = shown_play(playing->started, playing->video_path, false, drawn);
    } else if ((opening && opening->hold_picture) || (idle && idle->hold_picture)) {
        // The last video's picture stays until the next one's first picture
        // (a tagged video's, or the attract loop's on the way back).
        const VideoPanelOutcome drawn = video_panel_.hold(app.config.playback.scale_mode);
        outcome.covers_window = drawn.covers_window;
        outcome.shown = drawn.drew_picture ? ShownPicture{ShownKind::Held, held_play_} : ShownPicture{};
    } else if (opening && opening->tag.empty()) {
        // Play-next with no picture to hold: black, as at a video's end.
        video_panel_.draw(nullptr, {}, app.config.playback.scale_mode, now, present_lead);
        outcome.shown = ShownPicture{};
    } else {
        // Idle, admin, or a tag's video still opening: the idle screen stays
        // until the video's first picture is ready.
        if (opening || (idle && idle->attract)) {
            video_panel_.prepare(static_cast<int>(wanted.width), static_cast<int>(wanted.height));
        } else if (frames_run_ == 1) {
            video_panel_.warm_up();  // the second frame: not holding up the first one
        } else {
            video_panel_.release();
        }
        actions = draw_screen(app, now, outcome);
        if (is_admin(app.state))
            outcome.shown = ShownPicture{ShownKind::Admin};
        else
            outcome.shown = ShownPicture{app.idle_screen.show_logo ? ShownKind::Logo : ShownKind::Black};
        // An attract video on its way keeps the frames coming, as a playing one does.
        outcome.still = !opening && frames_run_ > 1 && is_idle(app.state) && !(idle && idle->attract) &&
                        actions.empty() && !outcome.hold_picture && !app.idle_screen.notice_time &&
                        !logo_loading_.running_since();
    }
    apply_actions(app, actions);
    ++frames_run_;
    outcome.takes_clicks = std::holds_alternative<AdminState>(app.state);
    return outcome;
}

ShownPicture KioskFrame::shown_play(Instant started, const std::string& path, bool attract,
                                    const VideoPanelOutcome& drawn) {
    if (started != play_started_ || path != play_path_) {
        ++plays_;
        play_started_ = started;
        play_path_ = path;
    }
    if (drawn.held) return ShownPicture{ShownKind::Held, held_play_};
    if (!drawn.drew_picture) return ShownPicture{};
    held_play_ = plays_;
    // The attract loop's plays are nobody's: told apart from a visitor's.
    return ShownPicture{attract ? ShownKind::Attract : ShownKind::Video, plays_};
}

KioskFrame::ViewOptionsFor KioskFrame::follow_window(KioskApp& app) {
    const ImGuiIO& io = ImGui::GetIO();
    const ViewOptionsFor wanted{app.config.playback.scale_mode, io.DisplaySize.x * io.DisplayFramebufferScale.x,
                                io.DisplaySize.y * io.DisplayFramebufferScale.y, video_panel_.pictures(),
                                app.config.playback.end_behavior != EndBehavior::PlayNextVideo};
    if (wanted != view_options_for_) {
        view_options_for_ = wanted;
        app.player.set_view_options(
            view_options(wanted.mode, Rect{0, 0, wanted.width, wanted.height}, wanted.pictures, wanted.loops));
    }
    return wanted;
}

Actions KioskFrame::draw_screen(KioskApp& app, Instant now, FrameOutcome& outcome) {
    const bool logo_awaited = prepare_logo(app.idle_screen, app.config, now, logo_loading_);
    if (const auto* admin = std::get_if<AdminState>(&app.state)) {
        // Boxes in place of a name's letters would flash until the new atlas is in.
        if (fonts_) outcome.hold_picture = !bake_admin_texts(*admin, app.config);
        const ScreenContext ctx{app.config, app.update_outcome, app.hooks};
        return draw_admin_screen(*admin, ctx);
    }
    lists_baked_ = {};  // the next admin lists may lie where freed ones did
    if (const auto* status = std::get_if<StatusState>(&app.state)) {
        const std::vector<StatusRow> rows = status_rows(app, *status);
        if (fonts_) {
            // As on the admin screens: names in any script, never as boxes.
            bool baked = true;
            for (const StatusRow& row : rows) baked &= fonts_->need(row.text);
            fonts_->bake_missing();
            outcome.hold_picture = !baked;
        }
        return draw_status_screen(rows, status->first_row);
    }
    draw_idle_screen(app.idle_screen, app.config, now);
    outcome.hold_picture = logo_awaited;
    return {};
}

bool KioskFrame::bake_admin_texts(const AdminState& admin, const Config& config) {
    bool baked = true;
    const auto need = [&](std::string_view text) { baked &= fonts_->need(text); };
    const ListsSeen lists{admin.videos.data(), admin.videos.size(), admin.mappings.data(), admin.mappings.size()};
    if (lists == lists_baked_) {
        for_each_shown_text_but_lists(admin, config, need);
    } else {
        for_each_shown_text(admin, config, need);
        if (baked) lists_baked_ = lists;
    }
    fonts_->bake_missing();
    return baked;
}

}  // namespace tessivo
