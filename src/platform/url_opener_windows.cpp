#include "platform/url_opener.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "common/logging.h"
#include "common/wide_text.h"

namespace tessivo {
namespace {

// The scheme is everything before the first ":", if that looks like a scheme.
std::string scheme_of(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    const bool valid = std::isalpha(static_cast<unsigned char>(scheme.front())) &&
                       std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
                           return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                       });
    if (!valid) return {};
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

}  // namespace

Status open_url(const std::string& url) {
    const std::string scheme = scheme_of(url);
    if (scheme != "http" && scheme != "https") {
        return Error::make("refusing to open a URL that is not http or https: " + url);
    }
    // The address goes to the browser registered for its scheme as one
    // string; no command line is built from it.
    const auto result = reinterpret_cast<intptr_t>(
        ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return Error::make("ShellExecute failed with code " + std::to_string(result));
    return {};
}

void open_update_url(const std::string& url) {
    logs::ui().info("Opening update URL: {}", url);
    if (const Status opened = open_url(url); !opened) {
        logs::ui().error("Failed to open update URL: {}", opened.error().message);
    }
}

}  // namespace tessivo
