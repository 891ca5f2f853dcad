#include "ui/idle_screen.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "common/logging.h"
#include "ui/fonts.h"
#include "ui/full_window_panel.h"
#include "ui/gl_texture.h"
#include "ui/logo_loading.h"
#include "ui/placement.h"
#include "version/version.h"

namespace tessivo {
namespace {

uint8_t alpha_of(float x) { return static_cast<uint8_t>(std::clamp(x * 255.0f, 0.0f, 255.0f)); }

// How long the first idle picture waits for its logo: the built-in one is
// decoded while the window opens, a large file takes longer.
constexpr auto kLogoAwaited = std::chrono::seconds(1);

// Only the visible part of an image is a texture; it is placed as the whole.
void upload_logo(IdleScreenState& idle, const DecodedLogo& logo) {
    idle.logo_part = logo.part;
    idle.logo.reset();  // the old texture goes before the new one is made
    if (logo.part.width > 0) idle.logo = create_rgba_texture(logo.image.pixels.data(), logo.part);
}

void take_up_logo(IdleScreenState& idle, const LogoLoadResult& loaded) {
    if (loaded.from_file) {
        if (const auto& logo = *loaded.from_file) {
            upload_logo(idle, *logo);
            logs::ui().info("Logo loaded from file: {} ({}x{})", loaded.path, logo->image.width, logo->image.height);
        } else {
            logs::ui().warn("Failed to load external logo: {}", logo.error().message);
        }
    }
    if (!loaded.built_in) return;
    if (const auto& logo = *loaded.built_in) {
        upload_logo(idle, *logo);
        logs::ui().info("Using embedded default logo ({}x{})", logo->image.width, logo->image.height);
    } else {
        idle.logo.reset();
        idle.logo_part = {};
        logs::ui().error("Failed to load embedded logo: {}", logo.error().message);
    }
}

void draw_logo(ImDrawList* dl, const IdleScreenState& idle, const Config& config, const Rect& panel) {
    if (!idle.logo) return;
    const float lw = static_cast<float>(idle.logo_part.image_width);
    const float lh = static_cast<float>(idle.logo_part.image_height);
    const ImU32 tint = IM_COL32(255, 255, 255, alpha_of(config.logo.opacity));
    const auto tex = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(idle.logo->id));
    const auto draw = [&](const Rect& whole) {
        // The texture coordinates run from 0 to 1 because the texture is the visible part already;
        // the rectangle is what shrinks to match.
        const Rect r = part_rect(whole, idle.logo_part);
        dl->AddImage(tex, {r.x, r.y}, {r.x + r.w, r.y + r.h}, {0, 0}, {1, 1}, tint);
    };
    if (config.logo.display_mode == LogoDisplayMode::Tiled) {
        // Tiles at the right and bottom edges come back whole, so the clip cuts them at the panel.
        dl->PushClipRect({panel.x, panel.y}, {panel.x + panel.w, panel.y + panel.h}, true);
        for (const Rect& r : logo_tiles(lw, lh, panel)) draw(r);
        dl->PopClipRect();
    } else {
        draw(logo_rect(config.logo.display_mode, lw, lh, panel));
    }
}

void draw_notice(ImDrawList* dl, const IdleScreenState& idle, const Rect& panel, Instant now) {
    if (!idle.notice_text || !idle.notice_time) return;
    const float t = elapsed_seconds(*idle.notice_time, now);
    if (t >= NOTICE_SECONDS) return;
    const float f = notice_fade(t);
    if (f <= 0.01f) return;
    // The band tops out at alpha 200 while the text reaches 255, so the screen behind stays
    // faintly visible; at a fade of 0.5 they are 100 and 127.
    const auto band_alpha = static_cast<uint8_t>(std::clamp(f * 200.0f, 0.0f, 255.0f));
    const ImVec2 top_left{panel.x, panel.y + panel.h - 56};
    const ImVec2 bottom_right{panel.x + panel.w, panel.y + panel.h};
    dl->AddRectFilled(top_left, bottom_right, IM_COL32(40, 30, 20, band_alpha));
    ImFont* f16 = font(16);
    const ImVec2 size = f16->CalcTextSizeA(16, FLT_MAX, 0, idle.notice_text->c_str());
    // Centres the text in the 56-pixel band: in a panel 1080 high the band starts at 1024, and
    // text 16 high goes at 1024 + 20 = 1044.
    const ImVec2 pos{top_left.x + (panel.w - size.x) / 2, top_left.y + (56 - size.y) / 2};
    dl->AddText(f16, 16, pos, IM_COL32(255, 200, 100, alpha_of(f)), idle.notice_text->c_str());
}

}  // namespace

bool prepare_logo(IdleScreenState& idle, const Config& config, Instant now, LogoLoading& loading) {
    if (!idle.logo_load_attempted) {
        idle.logo_load_attempted = true;
        loading.start(config.logo.path, now);
    }
    if (auto loaded = loading.take()) take_up_logo(idle, *loaded);
    idle.expire_notice(now);
    const auto since = loading.running_since();
    return !idle.logo && since && now - *since < kLogoAwaited;
}

namespace {

void draw_idle_parts(const IdleScreenState& idle, const Config& config, Instant now, const Rect& r, bool logo) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (logo) draw_logo(dl, idle, config, r);

    const std::string version = "v" + std::string(CURRENT_VERSION);
    ImFont* f14 = font(14);
    const ImVec2 size = f14->CalcTextSizeA(14, FLT_MAX, 0, version.c_str());
    dl->AddText(f14, 14, {r.x + r.w - 10 - size.x, r.y + r.h - 10 - size.y}, IM_COL32(100, 100, 120, 180),
                version.c_str());
    draw_notice(dl, idle, r, now);
}

}  // namespace

void draw_idle_screen(const IdleScreenState& idle, const Config& config, Instant now) {
    const ImU32 fill = idle.show_logo ? IM_COL32(20, 20, 30, 255) : IM_COL32(0, 0, 0, 255);
    FullWindowPanel panel("idle", fill);
    if (!idle.show_logo) return;
    draw_idle_parts(idle, config, now, panel.rect(), true);
}

void draw_idle_over_video(const IdleScreenState& idle, const Config& config, Instant now, bool logo) {
    // Begun after the video's panel, so it lies above it.
    FullWindowPanel panel("idle over video", IM_COL32(0, 0, 0, 0), ImGuiWindowFlags_NoBackground);
    draw_idle_parts(idle, config, now, panel.rect(), logo);
}

}  // namespace tessivo
