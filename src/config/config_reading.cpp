/*
 * Turns configuration text into a Config, or into an error that says where the text is wrong.
 * read_json first builds a tree of values, and a FieldReader then copies known members from it
 * into a default-constructed Config, descending into the nested logo and playback records through
 * the same member and read calls. The reader holds on to its first error and ignores later
 * requests, so parse_config asks for every field in a row and checks once at the end.
 */
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "config/config.h"
#include "config/config_enum_texts.h"
#include "config/json_reader.h"

namespace tessivo {
namespace {

using Kind = JsonValue::Kind;

enum class Presence { Required, Optional };

// The JSON number as the nearest 32-bit float, rounded once from its text.
float to_float(const JsonValue& v) {
    // Integers without a minus sign arrive with an empty text, so they are converted from the
    // 64-bit value, which also rounds only once.
    if (v.kind == Kind::Unsigned) return static_cast<float>(v.unsigned_number);
    float value = 0.0f;
    const char* end = v.text.data() + v.text.size();
    const auto [ptr, ec] = std::from_chars(v.text.data(), end, value);
    // Only a match of the whole text counts. A number outside the float range goes on to the
    // fallbacks below: 1e39 becomes the largest float, -1e39 its negative, and 1e-50 is cast from
    // the double to zero.
    if (ec == std::errc{} && ptr == end) return value;
    // Beyond the float range: the nearest finite value, which a save writes
    // back as a number (an infinity would have no JSON form).
    constexpr float largest = std::numeric_limits<float>::max();
    if (std::fabs(v.number) > double{largest}) return v.number > 0 ? largest : -largest;
    return static_cast<float>(v.number);
}

// Copies the members it knows into a record, stopping at the first error.
// Members it does not know are left alone.
class FieldReader {
public:
    const std::string& error() const { return error_; }

    template <class T>
    void member(const JsonValue& object, std::string_view key, T& out, Presence presence = Presence::Optional) {
        if (!error_.empty()) return;
        const JsonValue* value = object.find(key);
        if (value == nullptr) {
            // A missing key has no place of its own, so the error points at the closing brace of
            // the object that lacks it.
            if (presence == Presence::Required) fail("missing key \"" + std::string(key) + "\"", object.end);
            return;
        }
        // The type of out picks the overload. A null is present, not absent, so it fails the type
        // check even for an optional key.
        read(*value, key, out);
    }

    bool expect_object(const JsonValue& v, std::string_view key) {
        if (v.kind == Kind::Object) return true;
        mismatch(v, key, "an object");
        return false;
    }

    void read(const JsonValue& v, std::string_view key, std::string& out) {
        if (v.kind != Kind::String) return mismatch(v, key, "a string");
        out = v.text;
    }

    void read(const JsonValue& v, std::string_view key, uint64_t& out) {
        // Refuses -1 and 5.0 alike, and also 18446744073709551616, which no longer fits 64 bits
        // and is delivered as a Float.
        if (v.kind != Kind::Unsigned) return mismatch(v, key, "an unsigned integer");
        out = v.unsigned_number;
    }

    void read(const JsonValue& v, std::string_view key, bool& out) {
        if (v.kind != Kind::Boolean) return mismatch(v, key, "a boolean");
        out = v.boolean;
    }

    void read(const JsonValue& v, std::string_view key, float& out) {
        if (v.kind != Kind::Unsigned && v.kind != Kind::Negative && v.kind != Kind::Float)
            return mismatch(v, key, "a number");
        out = to_float(v);
    }

    void read(const JsonValue& v, std::string_view key, std::vector<std::string>& out) {
        if (v.kind != Kind::Array) return mismatch(v, key, "an array of strings");
        // Filled aside and moved in at the end, so an item of the wrong type leaves out unchanged.
        std::vector<std::string> names;
        for (const JsonValue& item : v.items) {
            if (item.kind != Kind::String) return mismatch(item, key, "a string");
            names.push_back(item.text);
        }
        out = std::move(names);
    }

    template <class E>
    requires std::is_enum_v<E>
    void read(const JsonValue& v, std::string_view key, E& out) {
        if (v.kind != Kind::String) return mismatch(v, key, "a string");
        const auto parsed = enum_from_file_text<E>(v.text);
        if (!parsed) {
            std::string expected;
            for (const auto text : EnumTexts<E>::file) {
                expected += expected.empty() ? "\"" : ", \"";
                expected += text;
                expected += '"';
            }
            return fail(
                "unknown value \"" + v.text + "\" for \"" + std::string(key) + "\", expected one of " + expected,
                v.end);
        }
        out = *parsed;
    }

    void read(const JsonValue& v, std::string_view key, LogoConfig& out) {
        if (!expect_object(v, key)) return;
        member(v, "path", out.path);
        member(v, "display_mode", out.display_mode);
        member(v, "opacity", out.opacity);
    }

    void read(const JsonValue& v, std::string_view key, PlaybackConfig& out) {
        if (!expect_object(v, key)) return;
        member(v, "scale_mode", out.scale_mode);
        member(v, "end_behavior", out.end_behavior);
        member(v, "fade_duration_ms", out.fade_duration_ms);
        member(v, "video_order", out.video_order);
        member(v, "loop_playlist", out.loop_playlist);
    }

private:
    void mismatch(const JsonValue& v, std::string_view key, std::string_view expected) {
        fail("invalid type for \"" + std::string(key) + "\": expected " + std::string(expected) + ", found " +
                 describe_kind(v),
             v.end);
    }

    void fail(std::string message, TextPosition at) {
        if (error_.empty()) error_ = std::move(message) + describe(at);
    }

    std::string error_;
};

}  // namespace

Result<Config> parse_config(std::string_view text) {
    const auto root = read_json(text, DuplicateKeys::Reject);
    if (!root) return root.error();
    // Without this check [] would be reported as a missing video_directory, because an array has
    // no members to find.
    if (root->kind != Kind::Object)
        return Error::make("expected an object, found " + describe_kind(*root) + describe(root->end));

    Config config;
    FieldReader reader;
    // The order of these calls, not the order in the file, decides which of several errors is
    // reported.
    reader.member(*root, "video_directory", config.video_directory, Presence::Required);
    reader.member(*root, "input_timeout_ms", config.input_timeout_ms, Presence::Required);
    reader.member(*root, "playback_cooldown_ms", config.playback_cooldown_ms, Presence::Required);
    reader.member(*root, "admin_code_enabled", config.admin_code_enabled, Presence::Required);
    reader.member(*root, "fullscreen", config.fullscreen);
    reader.member(*root, "mock_mode", config.mock_mode);
    reader.member(*root, "logo", config.logo);
    reader.member(*root, "playback", config.playback);
    if (!reader.error().empty()) return Error::make(reader.error());
    return config;
}

}  // namespace tessivo
