/*
 * Works out rectangles for logos and videos inside a panel, in floats and without state. Most
 * modes pick a size first and centre it afterwards. Callers narrow a logo's rectangle with
 * part_rect(), and covered_pixels() rounds what video_rect() gives.
 */
#include "ui/placement.h"

#include <algorithm>
#include <cmath>

namespace tessivo {

Rect logo_rect(LogoDisplayMode mode, float lw, float lh, const Rect& p) {
    float w = lw, h = lh;
    switch (mode) {
        case LogoDisplayMode::Centered: {
            const float sx = p.w / lw, sy = p.h / lh;
            // A NaN first ratio (0/0) leaves the decision to the second one.
            float s = std::isnan(sx) ? sy : std::min(sx, sy);
            // Caps the scale at 1, so a small logo keeps its size; one of 400x200 in a 200x200
            // panel gets 0.5 and lands at (0, 50) as 200x100.
            s = std::min(s, 1.0f);
            w = lw * s;
            h = lh * s;
            break;
        }
        case LogoDisplayMode::Fit: {
            const float la = lw / lh, pa = p.w / p.h;
            // The relatively wider side decides: a 200x100 logo in a 1000x1000 panel has ratio 2
            // against 1, so it becomes 1000x500.
            if (la > pa) {
                w = p.w;
                h = p.w / la;
            } else {
                w = p.h * la;
                h = p.h;
            }
            break;
        }
        case LogoDisplayMode::Stretched: return p;
        case LogoDisplayMode::Tiled: return {p.x, p.y, lw, lh};
    }
    return {p.x + (p.w - w) / 2, p.y + (p.h - h) / 2, w, h};
}

Rect part_rect(const Rect& whole, const ImagePart& part) {
    // The two axes scale apart because Stretched may distort. An image 100 wide drawn 200 wide
    // puts a part at x 10, width 50, at offset 20, width 100.
    const float sx = whole.w / static_cast<float>(part.image_width);
    const float sy = whole.h / static_cast<float>(part.image_height);
    return {whole.x + static_cast<float>(part.x) * sx, whole.y + static_cast<float>(part.y) * sy,
            static_cast<float>(part.width) * sx, static_cast<float>(part.height) * sy};
}

std::vector<Rect> logo_tiles(float lw, float lh, const Rect& p) {
    std::vector<Rect> tiles;
    // A logo size of zero would keep the loops below from ending, as the tile position would stay
    // at 0.
    if (p.w <= 0 || p.h <= 0 || lw <= 0 || lh <= 0) return tiles;
    for (int j = 0; static_cast<float>(j) * lh < p.h; ++j)
        for (int i = 0; static_cast<float>(i) * lw < p.w; ++i)
            tiles.push_back({p.x + static_cast<float>(i) * lw, p.y + static_cast<float>(j) * lh, lw, lh});
    return tiles;
}

Rect video_rect(ScaleMode mode, float vw, float vh, const Rect& p) {
    const float va = vw / vh, pa = p.w / p.h;
    float w = 0, h = 0;
    switch (mode) {
        case ScaleMode::Fit:
            if (va > pa) {
                w = p.w;
                h = p.w / va;
            } else {
                w = p.h * va;
                h = p.h;
            }
            break;
        case ScaleMode::Fill:
            // The reverse of Fit: the picture fills the panel and spills over on the other axis.
            // 1600x900 in 1000x1000 becomes about 1778x1000 with x near -389.
            if (va <= pa) {
                w = p.w;
                h = p.w / va;
            } else {
                w = p.h * va;
                h = p.h;
            }
            break;
        case ScaleMode::Stretch:
            w = p.w;
            h = p.h;
            break;
        case ScaleMode::Native:
            w = vw;
            h = vh;
            break;
    }
    // A picture taller than the panel keeps its top edge in view and loses the bottom, while a
    // wider one is cut equally on both sides.
    const float top = (p.h - h) / 2;
    return {p.x + (p.w - w) / 2, p.y + (top > 0 ? top : 0), w, h};
}

std::optional<std::pair<int, int>> covered_pixels(ScaleMode mode, int vw, int vh, const Rect& panel) {
    // Written as a negated >= so that a NaN panel size is turned away too; the checks also keep
    // video_rect() from dividing by zero.
    if (mode == ScaleMode::Native || !(panel.w >= 1 && panel.h >= 1) || vw <= 0 || vh <= 0) return std::nullopt;
    const Rect r = video_rect(mode, static_cast<float>(vw), static_cast<float>(vh), panel);
    return std::pair{static_cast<int>(std::lround(r.w)), static_cast<int>(std::lround(r.h))};
}

bool covers_whole(const Rect& picture, const Rect& panel) {
    // Half a pixel of slack on each side absorbs rounding: in a panel 800 wide from 0, a right
    // edge at 799.6 still covers it.
    return picture.x < panel.x + 0.5f && picture.y < panel.y + 0.5f &&
           picture.x + picture.w > panel.x + panel.w - 0.5f && picture.y + picture.h > panel.y + panel.h - 0.5f;
}

}  // namespace tessivo
