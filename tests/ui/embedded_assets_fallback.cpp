// The screen tests link the screens library without the executable's embedded
// files, so they read the same files from the source tree. Weak: once the
// embedded ones are linked in, those win.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/embedded_assets.h"

namespace tessivo::assets {
namespace {

std::vector<unsigned char> read_asset(const char* relative) {
    std::ifstream in(std::string(TESSIVO_SOURCE_DIR) + "/assets/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

[[gnu::weak]] std::span<const unsigned char> main_font() {
    static const auto bytes = read_asset("fonts/JetBrainsMono-Regular.ttf");
    return bytes;
}

[[gnu::weak]] std::span<const unsigned char> symbols_font() {
    static const auto bytes = read_asset("fonts/DejaVuSans-Symbols.ttf");
    return bytes;
}

[[gnu::weak]] std::span<const unsigned char> default_logo_png() {
    static const auto bytes = read_asset("logo/tessivo_logo.png");
    return bytes;
}

}  // namespace tessivo::assets
