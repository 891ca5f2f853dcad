/*
 * Feeds config texts to parse_config and checks either the resulting Config or the error. An
 * accepted file is compared as a whole record: the expected side starts from a default Config with
 * video_directory "v", and the case applies just the changes its text should cause. A refused file
 * must give a failed result with a non-empty message, and a third table pins the wording and
 * position of some errors. The small text helper supplies the mandatory keys, so a case can show
 * little besides the keys it is about.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "config/config.h"

namespace tessivo {
namespace {

// Members without the enclosing braces, so that more can be appended. Apart from video_directory
// the values must equal the Config defaults, because the first valid case expects no other change:
// editing 50, 2000 or true here breaks the valid cases built on this text unless the defaults
// change as well.
const std::string REQUIRED =
    R"("video_directory": "v", "input_timeout_ms": 50, "playback_cooldown_ms": 2000, "admin_code_enabled": true)";

// Puts the extra members after the required ones, so a required key repeated in them is the second
// occurrence. Pass them without a leading comma: an empty text gives the four keys in braces,
// anything else is joined on with ", ".
std::string with_required(const std::string& more) { return "{" + REQUIRED + (more.empty() ? "" : ", " + more) + "}"; }

struct ValidCase {
    const char* name;
    std::string text;
    std::function<void(Config&)> expected_change;  // applied to the defaults (with video_directory "v")
};

// Covers what the reader tolerates: key order, whitespace, unknown keys, absent optional keys and
// opacities of any size. Because whole records are compared, a key that also disturbed an
// unrelated field would fail its case.
TEST(ConfigReading, ValidFiles) {
    const ValidCase cases[] = {
        {"only the required keys: everything else defaulted", with_required(""), [](Config&) {}},
        {"keys in any order, any whitespace",
         "\n\t{ \"admin_code_enabled\" :false ,\r\n\"playback_cooldown_ms\":7,\"input_timeout_ms\" : 9,"
         "\"video_directory\":\"v\"}  \n\t ",
         [](Config& c) {
             // All three values differ from the defaults, so a reader that matched keys by
             // position, or fell back to defaults, would be caught.
             c.admin_code_enabled = false;
             c.playback_cooldown_ms = 7;
             c.input_timeout_ms = 9;
         }},
        {"unknown keys at every level, whatever their value",
         with_required(R"("volume": [1, {"a": null}], "logo": {"tint": "red", "opacity": 0.5},)"
                       R"( "playback": {"speed": {"x": 2}, "loop_playlist": true})"),
         [](Config& c) {
             // The unknown "volume", "tint" and "speed" leave no trace, while known keys beside
             // them in the same objects still take effect.
             c.logo.opacity = 0.5f;
             c.playback.loop_playlist = true;
         }},
        {"missing keys inside logo and playback take their own defaults",
         with_required(R"("logo": {"display_mode": "fit"}, "playback": {"video_order": ["a.mp4", "b.mkv"]})"),
         [](Config& c) {
             // A partial object does not blank its other fields: logo.path and logo.opacity, for
             // example, must still equal those of a default Config.
             c.logo.display_mode = LogoDisplayMode::Fit;
             c.playback.video_order = {"a.mp4", "b.mkv"};
         }},
        {"opacity written as an integer", with_required(R"("logo": {"opacity": 1})"),
         [](Config& c) { c.logo.opacity = 1.0f; }},
        {"opacity is not clamped", with_required(R"("logo": {"opacity": -2.5e1})"),
         [](Config& c) { c.logo.opacity = -25.0f; }},
        {"opacity beyond the float range is the nearest finite float", with_required(R"("logo": {"opacity": 1e39})"),
         [](Config& c) { c.logo.opacity = std::numeric_limits<float>::max(); }},
        {"opacity below the float range", with_required(R"("logo": {"opacity": -1e39})"),
         [](Config& c) { c.logo.opacity = -std::numeric_limits<float>::max(); }},
        {"largest unsigned 64-bit value", with_required(R"("playback": {"fade_duration_ms": 18446744073709551615})"),
         [](Config& c) { c.playback.fade_duration_ms = std::numeric_limits<uint64_t>::max(); }},
        {"escaped and non-ASCII texts",
         R"({"video_directory": "C:\\K\u00e9\u0301 \ud83d\ude00", "input_timeout_ms": 0,)"
         R"( "playback_cooldown_ms": 0, "admin_code_enabled": true, "fullscreen": false, "mock_mode": true})",
         [](Config& c) {
             c.video_directory = "C:\\K\xC3\xA9\xCC\x81 \xF0\x9F\x98\x80";
             // Zero is a legal value for both times, not a sign that the key is absent.
             c.input_timeout_ms = 0;
             c.playback_cooldown_ms = 0;
             c.fullscreen = false;
             c.mock_mode = true;
         }},
    };
    for (const auto& [name, text, change] : cases) {
        SCOPED_TRACE(name);
        // Built afresh for each case, so one case's changes cannot leak into the next.
        Config expected;
        expected.video_directory = "v";
        change(expected);
        const auto read = parse_config(text);
        // Must be fatal, since *read below needs a value. The first refused file therefore ends
        // the test and later cases do not run.
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(*read, expected);
    }
}

// Covers what the reader refuses. Unsigned fields go by how the number is spelled, not by its
// value: 50.0 and 5e1 both equal 50 and still fail, as does -0. 18446744073709551616 is one above
// the largest accepted value and is an error, whereas an opacity that is too large is brought into
// range. Null does not stand for a default. Duplicate keys, bad nesting and the like count even
// under keys that are otherwise ignored.
TEST(ConfigReading, InvalidFiles) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty text", ""},
        {"only whitespace", " \n "},
        {"not an object", "[]"},
        {"malformed JSON", "{\"video_directory\": \"v\",}"},
        {"text after the closing brace", with_required("") + " x"},
        {"a second value after the object", with_required("") + "{}"},
        {"byte order mark", "\xEF\xBB\xBF" + with_required("")},
        {"comment", with_required("") + " // note"},
        {"missing video_directory",
         R"({"input_timeout_ms": 50, "playback_cooldown_ms": 2000, "admin_code_enabled": true})"},
        {"missing input_timeout_ms",
         R"({"video_directory": "v", "playback_cooldown_ms": 2000, "admin_code_enabled": true})"},
        {"missing playback_cooldown_ms",
         R"({"video_directory": "v", "input_timeout_ms": 50, "admin_code_enabled": true})"},
        {"missing admin_code_enabled",
         R"({"video_directory": "v", "input_timeout_ms": 50, "playback_cooldown_ms": 2000})"},
        {"negative unsigned", R"({"video_directory": "v", "input_timeout_ms": 50, "playback_cooldown_ms": -1,)"
                              R"( "admin_code_enabled": true})"},
        {"negative zero", R"({"video_directory": "v", "input_timeout_ms": -0, "playback_cooldown_ms": 1,)"
                          R"( "admin_code_enabled": true})"},
        {"unsigned with a fraction", R"({"video_directory": "v", "input_timeout_ms": 50,)"
                                     R"( "playback_cooldown_ms": 2000.5, "admin_code_enabled": true})"},
        {"unsigned with .0", R"({"video_directory": "v", "input_timeout_ms": 50.0, "playback_cooldown_ms": 1,)"
                             R"( "admin_code_enabled": true})"},
        {"unsigned with an exponent", R"({"video_directory": "v", "input_timeout_ms": 5e1,)"
                                      R"( "playback_cooldown_ms": 1, "admin_code_enabled": true})"},
        {"quoted unsigned", R"({"video_directory": "v", "input_timeout_ms": "50", "playback_cooldown_ms": 1,)"
                            R"( "admin_code_enabled": true})"},
        {"unsigned beyond 64 bits", with_required(R"("playback": {"fade_duration_ms": 18446744073709551616})")},
        {"quoted boolean", R"({"video_directory": "v", "input_timeout_ms": 5, "playback_cooldown_ms": 1,)"
                           R"( "admin_code_enabled": "true"})"},
        {"null for a defaulted key", with_required(R"("fullscreen": null)")},
        {"null logo", with_required(R"("logo": null)")},
        {"playback not an object", with_required(R"("playback": [])")},
        {"path not a text", R"({"video_directory": 5, "input_timeout_ms": 5, "playback_cooldown_ms": 1,)"
                            R"( "admin_code_enabled": true})"},
        {"quoted opacity", with_required(R"("logo": {"opacity": "1.0"})")},
        {"null opacity", with_required(R"("logo": {"opacity": null})")},
        {"scale mode in another case", with_required(R"("playback": {"scale_mode": "Fit"})")},
        {"display mode not in the table", with_required(R"("logo": {"display_mode": "center"})")},
        {"end behaviour label instead of text", with_required(R"("playback": {"end_behavior": "Fade to Logo"})")},
        {"enumeration as its number", with_required(R"("playback": {"end_behavior": 0})")},
        {"video_order with a number", with_required(R"("playback": {"video_order": ["a.mp4", 2]})")},
        {"video_order as a text", with_required(R"("playback": {"video_order": "a.mp4"})")},
        {"duplicate top-level key", with_required(R"("fullscreen": true, "fullscreen": true)")},
        {"duplicate required key", with_required(R"("video_directory": "v")")},
        {"duplicate inside logo", with_required(R"("logo": {"path": "a", "path": "b"})")},
        {"duplicate inside an unknown object", with_required(R"("extra": [{"k": 1, "k": 1}])")},
        {"lone surrogate escape", with_required(R"("logo": {"path": "\ud800"})")},
        {"raw control character in a text", with_required("\"logo\": {\"path\": \"a\nb\"}")},
        {"leading zero", with_required(R"("playback": {"fade_duration_ms": 0500})")},
        {"too deeply nested", with_required("\"x\": " + std::string(600, '[') + std::string(600, ']'))},
    };
    for (const auto& [name, text] : cases) {
        const auto read = parse_config(text);
        // Not fatal, so a single run lists each wrongly accepted case by name. The guard below is
        // needed because there is an error to ask for only when reading failed.
        EXPECT_FALSE(read.ok()) << name;
        if (!read.ok()) { EXPECT_FALSE(read.error().message.empty()) << name; }
    }
}

// The cause says what is wrong and where, for the operator reading the log.
TEST(ConfigReading, ErrorsNameTheProblemWithLineAndColumn) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\n  \"video_directory\": \"v\",\n  \"video_directory\": \"w\"\n}",
         "duplicate key \"video_directory\" at line 3, column 19"},
        {R"({"video_directory": "v", "input_timeout_ms": 50, "playback_cooldown_ms": 2000})",
         "missing key \"admin_code_enabled\" at line 1, column 78"},
        {"{\n\"video_directory\": \"v\", \"input_timeout_ms\": 5, \"playback_cooldown_ms\": 2000.5, "
         "\"admin_code_enabled\": true}",
         "invalid type for \"playback_cooldown_ms\": expected an unsigned integer, found number 2000.5 at line 2, "
         "column 77"},
        {with_required("\"playback\": {\"scale_mode\": \"Fit\"}"),
         "unknown value \"Fit\" for \"scale_mode\", expected one of \"fit\", \"fill\", \"stretch\", \"native\""},
        {"{\"video_directory\": \"v\",}", "parse error at line 1, column 25"},
        {"{\n\"input_timeout_ms\": 1e400}", "number overflow parsing '1e400' at line 2, column"},
    };
    for (const auto& [text, cause] : cases) {
        const auto read = parse_config(text);
        ASSERT_FALSE(read.ok()) << text;
        // A substring search, so the message may carry more text around the expected cause.
        EXPECT_NE(read.error().message.find(cause), std::string::npos) << read.error().message;
    }
}

}  // namespace
}  // namespace tessivo
