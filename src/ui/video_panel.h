#pragma once
#include <optional>

#include "common/clock.h"
#include "config/config.h"
#include "player/video_player.h"
#include "ui/texture_blit.h"
#include "ui/video_texture.h"

namespace tessivo {

struct VideoPanelOutcome {
    bool uploaded = false;            // a new frame reached the texture
    std::optional<Instant> next_due;  // when the next frame should be shown
};

// The Playing screen: black, the newest due frame placed by the scale mode,
// the subtitle line at the bottom centre.
class VideoPanel {
public:
    // `started` tells one playback from the next (a new view may reuse an old address).
    // The picture shown is the one due `present_lead` after `now`, when it reaches the screen.
    VideoPanelOutcome draw(PlayerView* view, Instant started, ScaleMode mode, Instant now,
                           SteadyClock::duration present_lead = {});
    // Leaving playback frees the texture, so a new video never shows an old picture.
    void release();

private:
    const PlayerView* shown_view_ = nullptr;
    Instant shown_started_{};
    VideoTexture texture_;
    TextureBlit blit_;
};

}  // namespace tessivo
