#pragma once
#include <optional>

#include "common/clock.h"
#include "config/config.h"
#include "player/video_player.h"
#include "ui/placement.h"
#include "ui/subtitle_overlay.h"
#include "ui/texture_blit.h"
#include "ui/video_texture.h"
#include "ui/yuv_picture_draw.h"

struct ImDrawList;

namespace tessivo {

struct VideoPanelOutcome {
    bool uploaded = false;            // a new frame reached the texture
    bool subtitles_changed = false;   // bitmap subtitles came or went
    bool covers_window = false;       // the picture drawn fills the whole panel
    bool held = false;                // the picture drawn is the last one of an earlier video
    bool drew_picture = false;        // a picture was drawn (else the panel is black)
    std::optional<Instant> next_due;  // when the next frame should be shown
};

// The Playing screen: black, the newest due frame placed by the scale mode,
// bitmap subtitles laid over it, the subtitle line at the bottom centre.
class VideoPanel {
public:
    // The pictures the views should hand this panel: BGRA it copies, or YUV
    // planes it converts as it draws them.
    explicit VideoPanel(PictureKind pictures = PictureKind::Bgra) : pictures_(pictures) {}
    // What views should hand out; BGRA once YUV pictures proved impossible here.
    PictureKind pictures() const { return yuv_draw_.failed() ? PictureKind::Bgra : pictures_; }

    // `started` tells one playback from the next (a new view may reuse an old address).
    // The picture shown is the one due `present_lead` after `now`, when it reaches the screen.
    // After hold(), the held picture stays until the view's first one is taken.
    VideoPanelOutcome draw(PlayerView* view, Instant started, ScaleMode mode, Instant now,
                           SteadyClock::duration present_lead = {});
    // While the next video opens: the last picture drawn, exactly as it was,
    // kept until the next video's first picture replaces it.
    VideoPanelOutcome hold(ScaleMode mode);
    // While a video opens: the BGRA texture for a picture of this size is
    // made meanwhile (the screen's size fits most videos), not once it is
    // decoded.
    void prepare(int width, int height);
    // Once, soon after start-up: the renderer builds what it needs to show a
    // picture, so the first video does not wait for it.
    void warm_up();
    // Back to idle: frees the textures (8 MB at 1080p in BGRA).
    void release();

private:
    // The picture in the texture where `mode` places it, with what it covers.
    void add_picture(ImDrawList* dl, ScaleMode mode, const Rect& area, VideoPanelOutcome& outcome);

    const PlayerView* shown_view_ = nullptr;
    Instant shown_started_{};
    PictureKind pictures_;
    VideoTexture texture_;
    TextureBlit blit_;
    YuvPictureDraw yuv_draw_;
    SubtitleOverlay subtitles_;
    // Display size of the picture in the texture (its view's, when taken).
    float picture_width_ = 0;
    float picture_height_ = 0;
    bool holding_ = false;  // the texture's picture is an earlier video's, kept on purpose
};

}  // namespace tessivo
