/*
 * Accepts an address by its scheme alone; what follows the colon is not examined.
 */
#include "version/web_url.h"

#include <algorithm>
#include <cctype>

namespace tessivo {

bool is_web_url(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const auto scheme = url.substr(0, colon);
    // Just the first argument is lowercased, so the second must be lowercase already; differing
    // lengths never match.
    const auto same = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](unsigned char x, unsigned char y) { return std::tolower(x) == y; });
    };
    return same(scheme, "http") || same(scheme, "https");
}

}  // namespace tessivo
