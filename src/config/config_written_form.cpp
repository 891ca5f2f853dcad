/*
 * Writes a Config as the JSON text that parse_config reads, under the same keys. serialize_config
 * first refuses values with no readable written form, so no partial text is built, and then
 * appends the members in a fixed order. Nested ObjectWriters share one output string with their
 * parent, so each must be finished before the parent writes again.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "config/config.h"
#include "config/json_text.h"

namespace tessivo {
namespace {

// Builds one pretty-printed object: a member per line, two spaces per level.
class ObjectWriter {
public:
    // depth is the level of the braces; members sit one level deeper. The closing brace comes only
    // from finish, which must be called once.
    ObjectWriter(std::string& out, int depth) : out_(out), depth_(depth) { out_ += '{'; }

    void text(std::string_view key, std::string_view value) {
        begin(key);
        append_json_string(out_, value);
    }
    void number(std::string_view key, uint64_t value) { raw(key, std::to_string(value)); }
    void boolean(std::string_view key, bool value) { raw(key, value ? "true" : "false"); }
    // json goes in unescaped, so it must already be a complete JSON value.
    void raw(std::string_view key, std::string_view json) {
        begin(key);
        out_ += json;
    }
    void texts(std::string_view key, const std::vector<std::string>& values) {
        begin(key);
        if (values.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            out_ += i == 0 ? "\n" : ",\n";
            // In video_order, inside playback, depth_ is 1: names get 3 levels or 6 spaces, and
            // the closing bracket gets 4 spaces.
            indent(depth_ + 2);
            append_json_string(out_, values[i]);
        }
        out_ += '\n';
        indent(depth_ + 1);
        out_ += ']';
    }
    ObjectWriter object(std::string_view key) {
        begin(key);
        return ObjectWriter(out_, depth_ + 1);
    }
    void finish() {
        out_ += '\n';
        indent(depth_);
        out_ += '}';
    }

private:
    void begin(std::string_view key) {
        // The comma goes in front of a later member, so none is left after the last one.
        out_ += first_ ? "\n" : ",\n";
        first_ = false;
        indent(depth_ + 1);
        append_json_string(out_, key);
        out_ += ": ";
    }
    void indent(int depth) { out_.append(static_cast<size_t>(depth) * 2, ' '); }

    std::string& out_;
    int depth_;
    bool first_ = true;
};

bool all_values_writable(const Config& c) {
    if (!is_valid_utf8(c.video_directory) || !is_valid_utf8(c.logo.path)) return false;
    for (const auto& name : c.playback.video_order)
        if (!is_valid_utf8(name)) return false;
    if (std::isnan(c.logo.opacity)) return false;  // no text for it reads back
    // An enum value with an empty file text has no name to write.
    return !to_file_text(c.logo.display_mode).empty() && !to_file_text(c.playback.scale_mode).empty() &&
           !to_file_text(c.playback.end_behavior).empty();
}

}  // namespace

Result<std::string> serialize_config(const Config& c) {
    if (!all_values_writable(c)) return Error::make("Failed to serialize config");
    std::string out;
    ObjectWriter top(out, 0);
    top.text("video_directory", c.video_directory);
    top.number("input_timeout_ms", c.input_timeout_ms);
    top.number("playback_cooldown_ms", c.playback_cooldown_ms);
    top.boolean("admin_code_enabled", c.admin_code_enabled);
    top.boolean("fullscreen", c.fullscreen);
    top.boolean("mock_mode", c.mock_mode);

    ObjectWriter logo = top.object("logo");
    logo.text("path", c.logo.path);
    logo.text("display_mode", to_file_text(c.logo.display_mode));
    // An infinite opacity passes the check above, because json_float_text still has a finite
    // number to write for it.
    logo.raw("opacity", json_float_text(c.logo.opacity));
    logo.finish();

    ObjectWriter playback = top.object("playback");
    playback.text("scale_mode", to_file_text(c.playback.scale_mode));
    playback.text("end_behavior", to_file_text(c.playback.end_behavior));
    playback.number("fade_duration_ms", c.playback.fade_duration_ms);
    playback.texts("video_order", c.playback.video_order);
    playback.boolean("loop_playlist", c.playback.loop_playlist);
    playback.finish();

    top.finish();
    return out;
}

}  // namespace tessivo
