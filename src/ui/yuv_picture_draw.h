#pragma once
// Puts a YUV picture on screen: its planes, sampled by a shader that turns
// them into RGB with the picture's own matrix and range and applies its
// rotation, drawn as one opaque quad, queued in an ImGui draw list at its
// place among the other drawing. A GPU converts and scales the picture for
// almost nothing, so the decoder hands it over as decoded.
// UI thread only (needs the GL context at render time).
#include <imgui.h>

#include <cstdint>
#include <string>

#include "common/result.h"
#include "ui/placement.h"
#include "ui/video_texture.h"

namespace tessivo {

class YuvPictureDraw {
public:
    YuvPictureDraw() = default;
    ~YuvPictureDraw();
    YuvPictureDraw(const YuvPictureDraw&) = delete;
    YuvPictureDraw& operator=(const YuvPictureDraw&) = delete;

    // Queues the picture in `texture` (a YUV layout) scaled into `dest`
    // (window coordinates); whatever falls outside the window is cut off.
    void add(ImDrawList* dl, const VideoTexture& texture, const Rect& dest);
    // Builds the shader now and draws `texture` once into the frame being
    // drawn (which is cleared before it is shown), so the first video does
    // not wait for the renderer.
    void warm_up(const VideoTexture& texture);
    void release();
    // The shader would not build here: YUV pictures cannot be shown.
    bool failed() const { return failed_; }

private:
    static void run(const ImDrawList* list, const ImDrawCmd* cmd);
    Status build();
    void draw();

    uint32_t program_ = 0;         // GLuint; 0 until built
    uint32_t empty_vertices_ = 0;  // a vertex array with no attributes: the quad comes from the vertex ids
    bool failed_ = false;          // the shader would not build: nothing is drawn, said once
    int uniform_rect_ = -1, uniform_rotation_ = -1, uniform_nv12_ = -1, uniform_scale_ = -1;
    int uniform_matrix_ = -1, uniform_offset_ = -1;
    const VideoTexture* texture_ = nullptr;
    Rect dest_;
};

}  // namespace tessivo
