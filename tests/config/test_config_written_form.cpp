/*
 * Pins the exact text that serialize_config produces and proves that parse_config turns it back
 * into the same settings. Two golden files fix the layout, escapes and key order, while tables and
 * loops cover enumerations, opacity spelling and the limits of the number fields. Most checks
 * follow one path: fill a Config, write it, read the text and compare the records. Opacity is also
 * compared bit by bit where float equality would hide a difference. The last tests cover records
 * that cannot be written at all.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "config/config.h"
#include "config/golden.h"

namespace tessivo {
namespace {

using test::golden;

// The value is built anew on each call, so the record read back is compared with a fresh copy, not
// with the one that was written. A change to any field here also needs a change in the golden
// file.
Config full_config() {
    Config c;
    c.video_directory = "C:\\Kiosk\\Vid\xC3\xA9os \"main\"";
    c.input_timeout_ms = std::numeric_limits<uint64_t>::max();
    c.playback_cooldown_ms = 0;
    c.admin_code_enabled = false;
    c.fullscreen = false;
    c.mock_mode = true;
    c.logo.path = "";
    c.logo.display_mode = LogoDisplayMode::Tiled;
    c.logo.opacity = 1.0f - 0.05f;
    c.playback.scale_mode = ScaleMode::Native;
    c.playback.end_behavior = EndBehavior::PlayNextVideo;
    c.playback.fade_duration_ms = 500;
    // Mixes characters that JSON must escape (a tab and the control byte 1F) with two- and
    // three-byte UTF-8 characters.
    c.playback.video_order = {"\xC3\x96lfass \xE2\x80\x93 K\xC3\xBChe.mp4", "tab\there\x1F.mkv",
                              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.webm"};
    c.playback.loop_playlist = true;
    return c;
}

TEST(ConfigWrittenForm, DefaultsAreTheFileWrittenWhenNoneExists) {
    const auto text = serialize_config(Config{});
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, golden("default_config.json"));
}

TEST(ConfigWrittenForm, FullRecordWithEscapesAndNonAsciiTextsIsByteExactAndReadsBack) {
    const auto text = serialize_config(full_config());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, golden("full_config.json"));

    const auto read_back = parse_config(*text);
    ASSERT_TRUE(read_back.ok()) << read_back.error().message;
    EXPECT_EQ(*read_back, full_config());
}

TEST(ConfigWrittenForm, EveryEnumerationValueWritesItsTextAndReadsBack) {
    // One index drives all three enumerations, which relies on each having the values 0 to 3. A
    // value added beyond 3 is not covered until the bound is raised.
    for (uint8_t i = 0; i < 4; ++i) {
        Config c;
        c.logo.display_mode = static_cast<LogoDisplayMode>(i);
        c.playback.scale_mode = static_cast<ScaleMode>(i);
        c.playback.end_behavior = static_cast<EndBehavior>(i);
        const auto text = serialize_config(c);
        ASSERT_TRUE(text.ok());
        const auto read_back = parse_config(*text);
        ASSERT_TRUE(read_back.ok()) << read_back.error().message;
        EXPECT_EQ(*read_back, c) << *text;
    }
}

// The file text and the on-screen label are separate: "Fade to Logo" is a label, and the reader
// refuses it as a value of end_behavior.
TEST(ConfigWrittenForm, EnumerationTextsAndLabels) {
    EXPECT_EQ(to_file_text(LogoDisplayMode::Stretched), "stretched");
    EXPECT_EQ(label(LogoDisplayMode::Fit), "Fit");
    EXPECT_EQ(to_file_text(ScaleMode::Fill), "fill");
    EXPECT_EQ(label(ScaleMode::Native), "Native");
    EXPECT_EQ(to_file_text(EndBehavior::HoldLastFrame), "hold_last_frame");
    EXPECT_EQ(label(EndBehavior::FadeToLogo), "Fade to Logo");
    EXPECT_EQ(label(EndBehavior::PlayNextVideo), "Play Next");
    EXPECT_EQ(label(EndBehavior::HoldLastFrame), "Hold Frame");
}

struct OpacityCase {
    float value;
    const char* written;
};

TEST(ConfigWrittenForm, OpacityIsTheShortestTextWithAFractionOrExponent) {
    // The digits are the fewest that still give back the same float: 1.0f - 0.05f needs just
    // "0.95". A whole number keeps a ".0", so 1 is written as "1.0", unless it takes an exponent,
    // as 1e10 does.
    const OpacityCase cases[] = {
        {1.0f - 0.05f, "0.95"},
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1e-4f, "1e-4"},
        {1e-7f, "1e-7"},
        {-2.5e-10f, "-2.5e-10"},
        {1e-45f, "1e-45"},
        {2.0f, "2.0"},
        {1e10f, "1e10"},
        {123456789.0f, "123456792.0"},
        {std::numeric_limits<float>::max(), "3.4028235e38"},
        // JSON has no infinity: the nearest finite value.
        {std::numeric_limits<float>::infinity(), "3.4028235e38"},
        {-std::numeric_limits<float>::infinity(), "-3.4028235e38"},
    };
    for (const auto& [value, written] : cases) {
        Config c;
        c.logo.opacity = value;
        const auto text = serialize_config(c);
        ASSERT_TRUE(text.ok());
        // The newline ends the match, so "0.5" cannot be satisfied by "0.55". It also requires
        // opacity to be the last key of its object, since a following key would put a comma there.
        EXPECT_NE(text->find(std::string("\"opacity\": ") + written + "\n"), std::string::npos)
            << "for " << written << " got:\n"
            << *text;
    }
}

// The keyboard steps opacity by 0.05 in float arithmetic; every value it can
// reach, and floats of every magnitude, must come back with the same bits.
TEST(ConfigWrittenForm, OpacityReadsBackAsTheSameFloat) {
    std::vector<float> values;
    // Rounding errors add up differently going down from 1 and going up from 0, so both directions
    // are collected.
    for (float v = 1.0f; v > 0.0f; v -= 0.05f) values.push_back(v);
    for (float v = 0.0f; v < 1.0f; v += 0.05f) values.push_back(v);
    uint32_t bits = 0x00000001u;  // smallest subnormal upwards, in big strides
    for (int i = 0; i < 2000; ++i, bits += 0x0010'3F1Bu) {
        // The mask clears the sign bit and the lowest exponent bit. The exponent can then not be
        // all ones, which rules out infinity and NaN, neither of which would come back unchanged.
        const float v = std::bit_cast<float>(bits & 0x7F7F'FFFFu);
        values.push_back(v);
        values.push_back(-v);
    }
    values.push_back(std::numeric_limits<float>::max());
    values.push_back(std::numeric_limits<float>::denorm_min());

    for (const float v : values) {
        Config c;
        c.logo.opacity = v;
        const auto text = serialize_config(c);
        ASSERT_TRUE(text.ok());
        const auto read_back = parse_config(*text);
        ASSERT_TRUE(read_back.ok()) << read_back.error().message;
        EXPECT_EQ(std::bit_cast<uint32_t>(read_back->logo.opacity), std::bit_cast<uint32_t>(v)) << v;
    }
}

// Where the value of `key` sits in a written file: offset and length.
std::pair<size_t, size_t> value_span(const std::string& file, const std::string& key) {
    // The 4 stands for two quotes, the colon and the space: for opacity the value starts 7 + 4 =
    // 11 characters after the match. The key must be present, because a failed find is not
    // checked, and its first occurrence is the one used.
    const size_t at = file.find("\"" + key + "\": ") + key.size() + 4;
    // A comma or line end closes the value, which suits numbers but not texts containing commas.
    return {at, file.find_first_of(",\n", at) - at};
}

// Every number field at its edges: read, written and read again, the file and
// the record stay the same, so a save never writes what the next start refuses.
TEST(ConfigWrittenForm, EveryNumberFieldRoundTripsAtItsEdges) {
    struct Case {
        const char* key;
        const char* given;
        const char* written;  // what the first save writes
    };
    // Out-of-range opacities are brought to a finite float on reading: 1e39 becomes the largest
    // one and 1e-50 becomes zero. The "written" column shows the result after the first save.
    const Case cases[] = {
        {"input_timeout_ms", "0", "0"},
        {"input_timeout_ms", "18446744073709551615", "18446744073709551615"},
        {"playback_cooldown_ms", "0", "0"},
        {"playback_cooldown_ms", "18446744073709551615", "18446744073709551615"},
        {"fade_duration_ms", "0", "0"},
        {"fade_duration_ms", "18446744073709551615", "18446744073709551615"},
        {"opacity", "0", "0.0"},
        {"opacity", "-0.0", "-0.0"},
        {"opacity", "1", "1.0"},
        {"opacity", "0.0001", "1e-4"},
        {"opacity", "1.401298464324817e-45", "1e-45"},
        {"opacity", "1e-50", "0.0"},
        {"opacity", "1.1754943508222875e-38", "1.1754944e-38"},
        {"opacity", "3.4028234663852886e38", "3.4028235e38"},
        {"opacity", "1e39", "3.4028235e38"},
        {"opacity", "-1e39", "-3.4028235e38"},
    };
    for (const auto& [key, given, written] : cases) {
        SCOPED_TRACE(std::string(key) + " " + given);
        std::string file = serialize_config(Config{}).value();
        const auto [at, length] = value_span(file, key);
        // Only this one value differs from the default file, so a failure points at a single
        // field.
        file.replace(at, length, given);
        const auto first = parse_config(file);
        ASSERT_TRUE(first.ok()) << first.error().message;
        const auto text = serialize_config(*first);
        ASSERT_TRUE(text.ok());
        const auto [written_at, written_length] = value_span(*text, key);
        EXPECT_EQ(text->substr(written_at, written_length), written);
        const auto again = parse_config(*text);
        ASSERT_TRUE(again.ok()) << again.error().message;
        // Record equality alone would miss a lost minus sign, because -0.0f == 0.0f holds; the
        // bits differ.
        EXPECT_EQ(std::bit_cast<uint32_t>(again->logo.opacity), std::bit_cast<uint32_t>(first->logo.opacity));
        EXPECT_EQ(*again, *first);
        EXPECT_EQ(serialize_config(*again).value(), *text);
    }
}

// Unlike infinity, NaN has no nearest finite value to write instead, so the whole save fails.
TEST(ConfigWrittenForm, NanOpacityIsNotWritten) {
    Config c;
    c.logo.opacity = std::numeric_limits<float>::quiet_NaN();
    const auto text = serialize_config(c);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().message, "Failed to serialize config");
}

TEST(ConfigWrittenForm, TextsThatAreNotUtf8CannotBeSerialised) {
    const std::string bad = "videos\xFF";
    Config a;
    a.video_directory = bad;
    Config b;
    b.logo.path = bad;
    Config d;
    d.playback.video_order = {"fine.mp4", bad};
    // Each record has the bad byte in a different text field; FF cannot occur in UTF-8. In the
    // list it follows a valid name, so checking just the first element would not be enough.
    for (const Config& c : {a, b, d}) {
        const auto text = serialize_config(c);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().message, "Failed to serialize config");
    }
}

}  // namespace
}  // namespace tessivo
