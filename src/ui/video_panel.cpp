#include "ui/video_panel.h"

#include <imgui.h>

#include <string>

#include "ui/fonts.h"
#include "ui/full_window_panel.h"
#include "ui/placement.h"

namespace tessivo {
namespace {

void draw_subtitle(ImDrawList* dl, const Rect& panel, const std::string& text) {
    if (text.empty()) return;
    ImFont* f = font(48);
    // On a 1920 x 1080 panel lines wrap at 1536; a text block of 800 x 48 lands at x 560, y 972,
    // and its dark box reaches 16 further at the sides and 8 above and below.
    const float wrap = panel.w * 0.8f;
    const ImVec2 size = f->CalcTextSizeA(48, FLT_MAX, wrap, text.c_str());
    const ImVec2 pos{panel.x + (panel.w - size.x) / 2, panel.y + panel.h - size.y - 60};
    dl->AddRectFilled({pos.x - 16, pos.y - 8}, {pos.x + size.x + 16, pos.y + size.y + 8}, IM_COL32(0, 0, 0, 150), 6);
    dl->AddText(f, 48, pos, IM_COL32(255, 255, 255, 255), text.c_str(), nullptr, wrap);
}

}  // namespace

VideoPanelOutcome VideoPanel::draw(PlayerView* view, Instant started, ScaleMode mode, Instant now,
                                   SteadyClock::duration present_lead) {
    VideoPanelOutcome outcome;
    // The frame starts cleared to black: no fill of our own to shade under the picture.
    FullWindowPanel panel("video", IM_COL32(0, 0, 0, 255), ImGuiWindowFlags_NoBackground);
    if (!view) return outcome;
    if (view != shown_view_ || started != shown_started_) {
        // A new video never shows an old picture, unless one was held for it.
        if (!holding_) texture_.forget_picture();
        subtitles_.release();
        shown_view_ = view;
        shown_started_ = started;
    }
    const Instant on_screen = now + present_lead;
    outcome.uploaded = texture_.refresh(*view, on_screen);
    if (outcome.uploaded) {
        holding_ = false;
        picture_width_ = view->width();
        picture_height_ = view->height();
    }
    if (const auto due = view->next_frame_due(on_screen)) outcome.next_due = *due - present_lead;

    const Rect area = panel.rect();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    add_picture(dl, mode, area, outcome);
    if (outcome.drew_picture && !holding_) {
        const Rect r = video_rect(mode, picture_width_, picture_height_, area);
        outcome.subtitles_changed = subtitles_.add(dl, r, view->subtitle_images(on_screen));
        draw_subtitle(dl, area, view->subtitle_text(on_screen));
    }
    return outcome;
}

VideoPanelOutcome VideoPanel::hold(ScaleMode mode) {
    VideoPanelOutcome outcome;
    FullWindowPanel panel("video", IM_COL32(0, 0, 0, 255), ImGuiWindowFlags_NoBackground);
    holding_ = !texture_.empty();
    add_picture(ImGui::GetWindowDrawList(), mode, panel.rect(), outcome);
    return outcome;
}

void VideoPanel::add_picture(ImDrawList* dl, ScaleMode mode, const Rect& area, VideoPanelOutcome& outcome) {
    if (texture_.empty()) return;
    const Rect r = video_rect(mode, picture_width_, picture_height_, area);
    // Nothing is drawn where the shader would not build.
    outcome.covers_window = covers_whole(r, area) && (texture_.layout() == PixelLayout::Bgra || !yuv_draw_.failed());
    if (texture_.layout() == PixelLayout::Bgra) {
        const VideoTexture::Plane& picture = texture_.plane(0);
        blit_.add(dl, picture.texture, picture.width, picture.height, r);
    } else {
        yuv_draw_.add(dl, texture_, r);
    }
    outcome.drew_picture = true;
    outcome.held = holding_;
}

void VideoPanel::prepare(int width, int height) {
    holding_ = false;
    if (pictures() == PictureKind::Bgra) texture_.reserve(width, height);
}

void VideoPanel::warm_up() {
    constexpr int kSide = 16;
    texture_.reserve(kSide, kSide);
    blit_.warm_up(texture_.plane(0).texture, kSide, kSide);
    if (pictures_ == PictureKind::Yuv) {
        // Not a power of two on either side: Mesa builds other shaders for those.
        constexpr int kWidth = 18, kHeight = 10;
        VideoFrame planes;
        planes.layout = PixelLayout::Yuv420;
        planes.width = kWidth;
        planes.height = kHeight;
        // 18 x 10 makes 180 luma bytes and two 9 x 5 chroma planes of 45 each, 270 in all: U
        // starts at 180 and V at 225.
        planes.pixels.assign(kWidth * kHeight * 3 / 2, 128);
        planes.planes = {planes.pixels.data(), planes.pixels.data() + kWidth * kHeight,
                         planes.pixels.data() + kWidth * kHeight * 5 / 4};
        planes.strides = {kWidth, kWidth / 2, kWidth / 2};
        texture_.upload(planes);
        yuv_draw_.warm_up(texture_);
    }
    // Both warm-ups draw at once instead of queueing, so the trial textures can go now; the shader
    // program stays in yuv_draw_.
    release();
}

void VideoPanel::release() {
    holding_ = false;
    texture_.release();
    subtitles_.release();
    shown_view_ = nullptr;
}

}  // namespace tessivo
