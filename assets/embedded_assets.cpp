/*
 * Gives the main font, the symbols font and the default logo as byte spans over arrays linked into
 * the program. Nothing is copied or allocated, so the spans only refer to that static data.
 */
#include "ui/embedded_assets.h"

extern "C" {
extern const unsigned char tessivo_font_jetbrains_mono[];
extern const unsigned char tessivo_font_jetbrains_mono_end[];
extern const unsigned char tessivo_font_symbols[];
extern const unsigned char tessivo_font_symbols_end[];
extern const unsigned char tessivo_logo_png[];
extern const unsigned char tessivo_logo_png_end[];
}

namespace tessivo::assets {
namespace {
// The end symbol marks one past the last byte, so end - begin is the exact length.
std::span<const unsigned char> span(const unsigned char* begin, const unsigned char* end) {
    return {begin, static_cast<size_t>(end - begin)};
}
}  // namespace

std::span<const unsigned char> main_font() {
    return span(tessivo_font_jetbrains_mono, tessivo_font_jetbrains_mono_end);
}
std::span<const unsigned char> symbols_font() { return span(tessivo_font_symbols, tessivo_font_symbols_end); }
std::span<const unsigned char> default_logo_png() { return span(tessivo_logo_png, tessivo_logo_png_end); }

}  // namespace tessivo::assets
