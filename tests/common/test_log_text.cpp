#include "common/log_text.h"

#include <gtest/gtest.h>

namespace tessivo {
namespace {

TEST(LogText, ControlCharactersAreWrittenOutAndEverythingElseKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain ./videos\\a.mp4", "plain ./videos\\a.mp4"},
        {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
        {std::string("nul\0bell\a esc\x1b[31m del\x7f", 23), "nul\\x00bell\\x07 esc\\x1b[31m del\\x7f"},
        {"next line \xC2\x85 and \xC2\x9B CSI", "next line \\u0085 and \\u009b CSI"},
        {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xC2\xA0nbsp", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xC2\xA0nbsp"},
        {"invalid \xC2 \xFF end", "invalid \xC2 \xFF end"},
    };
    for (const auto& [text, logged] : cases) {
        SCOPED_TRACE(logged);
        EXPECT_EQ(escape_control_characters(text), logged);
        EXPECT_EQ(has_control_characters(text), text != logged);
    }
}

}  // namespace
}  // namespace tessivo
