#include "platform/url_opener.h"

// windows.h first: shellapi.h needs its definitions.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>

#include "os/os_error.h"
#include "os/wide_text.h"
#include "version/web_url.h"

namespace tessivo {

// ShellExecuteW has started the registered browser, or failed, by the time it
// returns: there is no handler process of ours to wait for, and so no late
// failure to report.
UrlOpener::UrlOpener(LateFailure on_late_failure) : on_late_failure_(std::move(on_late_failure)) {}

UrlOpener::~UrlOpener() = default;

Status UrlOpener::open(const std::string& url) {
    if (!is_web_url(url)) return Error::make("refusing to open a URL that is not http or https: " + url);
    // The address goes to the browser registered for its scheme as one
    // string; no command line is built from it.
    const auto result = reinterpret_cast<std::intptr_t>(
        ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) return Error::make("could not open the address: " + os_error(static_cast<unsigned long>(result)));
    return {};
}

}  // namespace tessivo
