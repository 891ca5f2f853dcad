// The Windows opener hands an address to ShellExecuteW, which would run a
// program or open a share just as readily as a web page: anything but http
// and https is refused before it gets there. (An https address reaching the
// browser is tested end to end under Wine, by the update notice's test.)
#include <gtest/gtest.h>

#include <string>

#include "platform/url_opener.h"

namespace tessivo {
namespace {

TEST(OpenUrl, RefusesEverythingButHttpAndHttps) {
    UrlOpener opener;
    for (const std::string url : {"file:///C:/Windows/System32/calc.exe", "C:\\Windows\\System32\\calc.exe",
                                  "\\\\server\\share\\clip.mp4", "javascript:alert(1)", "ms-settings:", "mailto:a@b",
                                  "httpx://example.invalid/", "", " https://example.invalid/"}) {
        const Status opened = opener.open(url);
        ASSERT_FALSE(opened.ok()) << url;
        EXPECT_EQ(opened.error().message, "refusing to open a URL that is not http or https: " + url);
    }
}

}  // namespace
}  // namespace tessivo
