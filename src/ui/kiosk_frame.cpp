#include "ui/kiosk_frame.h"

#include <imgui.h>

#include "app/apply_action.h"
#include "app/frame_logic.h"
#include "ui/admin_screen.h"
#include "ui/font_refresh.h"
#include "ui/idle_screen.h"
#include "ui/placement.h"
#include "ui/shown_texts.h"
#include "ui/ui_style.h"

namespace tessivo {
namespace {

// Videos converted to BGRA are converted to the size they take on screen, so
// a picture larger than the window costs no more memory or upload than one
// that fits.
PlayerOptions view_options(ScaleMode mode, const Rect& screen, PictureKind pictures) {
    PlayerOptions options;
    options.pictures = pictures;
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
    if (const auto* playing = std::get_if<PlayingState>(&app.state)) {
        const VideoPanelOutcome drawn =
            video_panel_.draw(app.player.view(), playing->started, app.config.playback.scale_mode, now, present_lead);
        outcome.picture_changed = drawn.uploaded || drawn.subtitles_changed;
        outcome.covers_window = drawn.covers_window;
        outcome.wake_at = drawn.next_due;
    } else if (opening && opening->tag.empty()) {
        // Play-next: black between one video and the next, as at a video's end.
        video_panel_.draw(nullptr, {}, app.config.playback.scale_mode, now, present_lead);
    } else {
        // Idle, admin, or a tag's video still opening: the idle screen stays
        // until the video's first picture is ready.
        if (opening) {
            video_panel_.prepare(static_cast<int>(wanted.width), static_cast<int>(wanted.height));
        } else if (frames_run_ == 1) {
            video_panel_.warm_up();  // the second frame: not holding up the first one
        } else {
            video_panel_.release();
        }
        actions = draw_screen(app, now, outcome);
        outcome.still = !opening && frames_run_ > 1 && is_idle(app.state) && actions.empty() && !outcome.hold_picture &&
                        !app.idle_screen.notice_time && !logo_loading_.running_since();
    }
    apply_actions(app, actions);
    ++frames_run_;
    outcome.takes_clicks = std::holds_alternative<AdminState>(app.state);
    return outcome;
}

KioskFrame::ViewOptionsFor KioskFrame::follow_window(KioskApp& app) {
    const ImGuiIO& io = ImGui::GetIO();
    const ViewOptionsFor wanted{app.config.playback.scale_mode, io.DisplaySize.x * io.DisplayFramebufferScale.x,
                                io.DisplaySize.y * io.DisplayFramebufferScale.y, video_panel_.pictures()};
    if (wanted != view_options_for_) {
        view_options_for_ = wanted;
        app.player.set_view_options(
            view_options(wanted.mode, Rect{0, 0, wanted.width, wanted.height}, wanted.pictures));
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
