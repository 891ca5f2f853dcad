#pragma once
// One frame of the kiosk: style, frame logic, the screen of the current state
// and the actions its widgets return.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kiosk_app.h"
#include "input/key.h"
#include "ui/frame_outcome.h"
#include "ui/logo_loading.h"
#include "ui/video_panel.h"

namespace tessivo {

class FontRefresh;

class KioskFrame {
public:
    // `fonts`, when given, is asked for the characters of the names shown;
    // `pictures`: what the views hand the video panel; `default_logo`, when
    // given, holds the built-in logo decoded ahead.
    explicit KioskFrame(FontRefresh* fonts = nullptr, PictureKind pictures = PictureKind::Bgra,
                        std::shared_ptr<DefaultLogoImage> default_logo = nullptr)
        : fonts_(fonts), video_panel_(pictures), logo_loading_(std::move(default_logo)) {}

    // Between ImGui::NewFrame and ImGui::Render; `present_lead`: see the window shell.
    FrameOutcome run(KioskApp& app, const KeyPresses& keys, SteadyClock::duration present_lead = {});

private:
    // What the player's view options were made for; they change with the
    // scale mode or the window size, not every frame.
    struct ViewOptionsFor {
        ScaleMode mode{};
        float width = 0;
        float height = 0;
        PictureKind pictures{};
        // Play-next replaces a video at its end: it never loops, so it never
        // reads a pass ahead whose sound would be heard.
        bool loops = true;
        bool operator==(const ViewOptionsFor&) const = default;
    };

    // Gives the player view options for the window's size when it changed.
    ViewOptionsFor follow_window(KioskApp& app);
    // The idle or admin screen, with the actions its widgets return.
    Actions draw_screen(KioskApp& app, Instant now, FrameOutcome& outcome);
    // What a Playing frame shows; counts the plays as they start.
    ShownPicture shown_play(Instant started, const std::string& path, bool attract, const VideoPanelOutcome& drawn);
    // Asks the fonts for every character the admin screen shows; false while
    // some are still to be baked.
    bool bake_admin_texts(const AdminState& admin, const Config& config);

    FontRefresh* fonts_;
    VideoPanel video_panel_;
    std::optional<ViewOptionsFor> view_options_for_;
    LogoLoading logo_loading_;
    uint64_t frames_run_ = 0;
    // Plays seen so far, the one seen last, and the play whose picture a hold keeps.
    uint64_t plays_ = 0;
    Instant play_started_{};
    std::string play_path_;
    uint64_t held_play_ = 0;
    // The admin lists whose every character the atlas held when last looked
    // at (where they lie and how long they are): a list of a million names is
    // not looked through again every frame. Any change of them moves or
    // resizes them.
    struct ListsSeen {
        const void* videos = nullptr;
        size_t video_count = 0;
        const void* mappings = nullptr;
        size_t mapping_count = 0;
        bool operator==(const ListsSeen&) const = default;
    };
    ListsSeen lists_baked_;
};

}  // namespace tessivo
