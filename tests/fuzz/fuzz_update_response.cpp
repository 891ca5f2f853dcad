// What an update server sends, and version texts: no crash, a reply either
// parses completely or not at all, and the version order is a strict order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "version/update_response.h"
#include "version/version.h"
#include "version/web_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessivo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto reply = parse_update_response(text); reply.ok()) {
        if (!is_web_url(reply->download_url)) std::abort();
    }
    // Two version texts from one input, split at the first newline.
    const auto newline = text.find('\n');
    const std::string_view a = text.substr(0, newline);
    const std::string_view b = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    if (is_newer_version(a, b) && is_newer_version(b, a)) std::abort();
    if (is_newer_version(a, a)) std::abort();
    if (is_newer_version(a, b) != (parse_version(a) > parse_version(b))) std::abort();
    return 0;
}
