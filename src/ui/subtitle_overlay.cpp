#include "ui/subtitle_overlay.h"

#include <algorithm>
#include <cstdint>

#include "ui/gl_texture.h"

namespace tessivo {

bool SubtitleOverlay::add(ImDrawList* dl, const Rect& picture,
                          std::vector<std::shared_ptr<const SubtitleImage>> images) {
    const bool changed = images != shown_;
    if (changed) {
        textures_.clear();
        for (const auto& image : images) {
            for (const auto& bitmap : image->bitmaps) {
                const auto w = static_cast<uint32_t>(bitmap.width), h = static_cast<uint32_t>(bitmap.height);
                textures_.push_back(create_rgba_texture(bitmap.rgba.data(), ImagePart{0, 0, w, h, w, h}));
            }
        }
        shown_ = std::move(images);
    }
    std::size_t next = 0;
    for (const auto& image : shown_) {
        for (const auto& bitmap : image->bitmaps) {
            const TextureRef& texture = textures_[next++];
            if (image->canvas_width <= 0 || image->canvas_height <= 0) continue;
            const ImagePart part{
                static_cast<uint32_t>(std::max(bitmap.x, 0)), static_cast<uint32_t>(std::max(bitmap.y, 0)),
                static_cast<uint32_t>(bitmap.width),          static_cast<uint32_t>(bitmap.height),
                static_cast<uint32_t>(image->canvas_width),   static_cast<uint32_t>(image->canvas_height)};
            const Rect r = part_rect(picture, part);
            const auto id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture->id));
            dl->AddImage(id, {r.x, r.y}, {r.x + r.w, r.y + r.h});
        }
    }
    return changed;
}

void SubtitleOverlay::release() {
    textures_.clear();
    shown_.clear();
}

}  // namespace tessivo
