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
#include "player/tone_map.h"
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
    struct Program {
        uint32_t program = 0;  // GLuint; 0 until built
        int rect = -1, rotation = -1, nv12 = -1, scale = -1, matrix = -1, offset = -1;
        int hlg = -1, gamut = -1, peak_scale = -1;  // the HDR program's
    };
    Status build(Program& into, const char* fragment_source);
    void draw();

    Program sdr_;
    Program hdr_;                  // built at the first HDR picture
    uint32_t empty_vertices_ = 0;  // a vertex array with no attributes: the quad comes from the vertex ids
    bool failed_ = false;          // the shader would not build: nothing is drawn, said once
    bool hdr_failed_ = false;      // the HDR shader would not build: HDR is drawn as SDR, said once
    ToneMapFactors factors_;       // of factors_signal_
    HdrSignal factors_signal_;
    bool have_factors_ = false;
    const VideoTexture* texture_ = nullptr;
    Rect dest_;
};

}  // namespace tessivo
