#pragma once
// Keeps the font atlas holding every character the screens show. The texts
// about to be shown are checked as the screens lay them out; a character the
// atlas lacks starts a bake of a new atlas on a worker thread, handed over
// between frames. Nothing is baked again while every character is there.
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

    // During a frame: true when every character of `text` can be drawn with
    // the current atlas; otherwise a new one is on its way.
    bool need(std::string_view text);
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
