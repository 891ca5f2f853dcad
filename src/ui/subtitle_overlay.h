#pragma once
// Bitmap subtitles laid over the video picture, stretched with it. UI thread.
#include <imgui.h>

#include <memory>
#include <vector>

#include "app/idle_screen_state.h"
#include "player/subtitle_image.h"
#include "ui/placement.h"

namespace tessivo {

class SubtitleOverlay {
public:
    // Draws `images` over the video picture drawn at `picture`: each image's
    // canvas covers the picture. Textures are made when the images change;
    // true then.
    bool add(ImDrawList* dl, const Rect& picture, std::vector<std::shared_ptr<const SubtitleImage>> images);
    void release();

private:
    std::vector<std::shared_ptr<const SubtitleImage>> shown_;
    std::vector<TextureRef> textures_;  // one per bitmap of shown_, in order
};

}  // namespace tessivo
