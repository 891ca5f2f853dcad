/*
 * Checks pointer_shown against a table: the pointer shows in a window, where clicks are taken, or
 * for less than three seconds after its last motion.
 */
#include <gtest/gtest.h>

#include "app/pointer_visibility.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

TEST(PointerVisibility, HiddenFromVisitorsShownToOperatorsAndWhileMoving) {
    const Instant now = steady_now();
    struct Case {
        const char* what;
        bool fullscreen, takes_clicks;
        // No value means it has never moved. The limit is exclusive: 2900 ms still shows, exactly
        // 3 s hides. A stamp after now counts as recent.
        std::optional<Instant> moved;
        bool shown;
    } cases[] = {
        {"fullscreen idle or playing, never moved", true, false, std::nullopt, false},
        {"fullscreen admin mode", true, true, std::nullopt, true},
        {"windowed: the desktop's pointer", false, false, std::nullopt, true},
        {"moved just now", true, false, now - 10ms, true},
        {"moved 2.9 s ago", true, false, now - 2900ms, true},
        {"moved 3 s ago", true, false, now - 3s, false},
        {"a motion stamp after now (clock step)", true, false, now + 1s, true},
    };
    for (const Case& c : cases) EXPECT_EQ(pointer_shown(c.fullscreen, c.takes_clicks, c.moved, now), c.shown) << c.what;
}

}  // namespace
}  // namespace tessivo
