#pragma once
// Keeps the font atlas holding every character the screens show. The texts
// about to be shown are checked as the screens lay them out (and the names
// admin mode will show, ahead of it); characters the atlas lacks start a bake
// of a new atlas on a worker thread, handed over between frames. Nothing is
// baked again while every character is there.
#include <future>
#include <string_view>

#include "ui/fonts.h"

namespace tessivo {

class FontRefresh {
public:
    FontRefresh(BakedFonts current, FallbackFontOpener fallbacks);
    ~FontRefresh();
    FontRefresh(const FontRefresh&) = delete;
    FontRefresh& operator=(const FontRefresh&) = delete;

    // True when every character of `text` can be drawn with the current
    // atlas; otherwise its missing characters are noted for the next bake.
    bool need(std::string_view text);
    // Once the texts are noted: bakes what they lack on a worker thread. One
    // bake for all of them, not one per text.
    void bake_missing();
    // Between frames: makes a finished atlas current in `io`. True when it
    // did, so the renderer uploads the new atlas's texture.
    bool install_ready(ImGuiIO& io);

    const BakedFonts& current() const { return current_; }

private:
    void start_bake();

    BakedFonts current_;
    FallbackFontOpener fallbacks_;
    ExtraGlyphs wanted_;  // what the next atlas holds beyond the always-baked characters
    std::future<BakedFonts> baking_;
};

}  // namespace tessivo
