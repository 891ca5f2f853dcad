#pragma once
// Puts an opaque picture on screen by a framebuffer blit, queued in an ImGui
// draw list at its place among the other drawing. Mesa's software rasteriser
// copies a blit several times cheaper than it shades a blended textured quad,
// and a kiosk draws a full-screen picture 30 to 60 times a second.
// UI thread only (needs the GL context at render time).
#include <imgui.h>

#include <cstdint>

#include "ui/placement.h"

namespace tessivo {

class TextureBlit {
public:
    TextureBlit() = default;
    ~TextureBlit();
    TextureBlit(const TextureBlit&) = delete;
    TextureBlit& operator=(const TextureBlit&) = delete;

    // Queues the texture (tex_w x tex_h, rows top first) scaled into `dest`
    // (window coordinates); linear filtering unless drawn at its own size.
    // Whatever falls outside the window is cut off.
    void add(ImDrawList* dl, uint32_t texture, int tex_w, int tex_h, const Rect& dest);
    // Blits the texture at once, at its own size and scaled, into the top
    // left corner of the frame being drawn (which is cleared before it is
    // shown): the renderer builds its blit paths now, not at the first video.
    void warm_up(uint32_t texture, int tex_w, int tex_h);
    void release();

private:
    void blit();

    uint32_t framebuffer_ = 0;  // GLuint; 0 until the first blit
    uint32_t texture_ = 0;
    int tex_w_ = 0;
    int tex_h_ = 0;
    Rect dest_;
};

}  // namespace tessivo
