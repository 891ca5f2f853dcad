/*
 * Collects characters missing from the font atlas and replaces the atlas with one baked for them.
 * need() adds to wanted_, bake_missing() starts a worker if wanted_ differs from what is baked,
 * and install_ready() swaps the result in. A valid baking_ marks a bake under way, so at most one
 * runs at a time. wanted_ only grows, so a new atlas keeps the earlier extra characters.
 */
#include "ui/font_refresh.h"

#include <algorithm>
#include <iterator>

#include "common/clock.h"
#include "common/logging.h"

namespace tessivo {

// wanted_ copies from the member, since the parameter has been moved from by then.
FontRefresh::FontRefresh(BakedFonts current, FallbackFontOpener fallbacks)
    : current_(std::move(current)), fallbacks_(std::move(fallbacks)), wanted_(current_.extra) {}

FontRefresh::~FontRefresh() {
    if (baking_.valid()) baking_.wait();
}

bool FontRefresh::need(std::string_view text) {
    ExtraGlyphs missing;
    if (glyphs_baked(text, current_.extra, missing)) return true;
    ExtraGlyphs merged;
    std::set_union(wanted_.begin(), wanted_.end(), missing.begin(), missing.end(), std::back_inserter(merged));
    if (merged.size() != wanted_.size()) wanted_ = std::move(merged);
    return false;
}

void FontRefresh::bake_missing() {
    if (!baking_.valid() && wanted_ != current_.extra) start_bake();
}

bool FontRefresh::install_ready(ImGuiIO& io) {
    if (!baking_.valid() || baking_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    BakedFonts baked = baking_.get();
    // io must point to the new atlas before the assignment below frees the old one; the move
    // leaves the atlas at the same address.
    use_fonts(io, baked);
    logs::ui().debug("Font atlas baked again for {} more characters", baked.extra.size() - current_.extra.size());
    current_ = std::move(baked);  // the previous atlas goes: nothing refers to it between frames
    // Characters asked for while it baked.
    if (wanted_ != current_.extra) start_bake();
    return true;
}

void FontRefresh::start_bake() {
    // The worker gets copies, so need() may change wanted_ meanwhile.
    baking_ = std::async(std::launch::async, [extra = wanted_, fallbacks = fallbacks_] {
        const Instant began = steady_now();
        BakedFonts baked = bake_fonts(extra, fallbacks);
        logs::ui().debug("Font atlas with {} more characters baked in {} ms", extra.size(),
                         std::chrono::duration_cast<std::chrono::milliseconds>(steady_now() - began).count());
        return baked;
    });
}

}  // namespace tessivo
