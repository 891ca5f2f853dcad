#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "common/logging.h"
#include "config/exhibit_settings.h"
#include "config/json_reader.h"
#include "config/text_file.h"
#include "os/regular_file.h"

namespace tessivo {
namespace {

using Kind = JsonValue::Kind;

std::string number_text(double value) { return fmt::format("{}", value); }

// Reads the members of one object, stopping at the first error; a member it
// is not asked for is reported as unknown.
class ExhibitReader {
public:
    explicit ExhibitReader(std::vector<std::string>& warnings) : warnings_(warnings) {}

    const std::string& error() const { return error_; }

    void object(const JsonValue& v, std::string_view key) {
        if (v.kind != Kind::Object) mismatch(v, key, "an object");
    }

    void number(const JsonValue& object, std::string_view key, double low, double high, double& out) {
        const JsonValue* v = find(object, key);
        if (v == nullptr) return;
        if (v->kind != Kind::Unsigned && v->kind != Kind::Negative && v->kind != Kind::Float)
            return mismatch(*v, key, "a number");
        if (!(v->number >= low && v->number <= high)) {
            return fail("\"" + qualified(key) + "\" must be from " + number_text(low) + " to " + number_text(high) +
                            ", found " + (v->kind == Kind::Float ? v->text : number_text(v->number)),
                        v->end);
        }
        out = v->number;
    }

    void number(const JsonValue& object, std::string_view key, double low, double high, std::optional<double>& out) {
        double value = 0.0;
        const bool given = object.find(key) != nullptr;
        number(object, key, low, high, value);
        if (given && error_.empty()) out = value;
    }

    void boolean(const JsonValue& object, std::string_view key, bool& out) {
        const JsonValue* v = find(object, key);
        if (v == nullptr) return;
        if (v->kind != Kind::Boolean) return mismatch(*v, key, "a boolean");
        out = v->boolean;
    }

    void text(const JsonValue& object, std::string_view key, std::string& out) {
        const JsonValue* v = find(object, key);
        if (v == nullptr) return;
        if (v->kind != Kind::String) return mismatch(*v, key, "a string");
        out = v->text;
    }

    void texts(const JsonValue& object, std::string_view key, std::vector<std::string>& out) {
        const JsonValue* v = find(object, key);
        if (v == nullptr) return;
        if (v->kind != Kind::Array) return mismatch(*v, key, "an array");
        std::vector<std::string> found;
        for (const JsonValue& item : v->items) {
            if (item.kind != Kind::String) return mismatch(item, key, "an array of strings");
            if (item.text.empty()) return fail("\"" + qualified(key) + "\" holds an empty name", item.end);
            found.push_back(item.text);
        }
        out = std::move(found);
    }

    // Warns about each member of `object` not in `known`, once per read.
    void unknown(const JsonValue& object, std::initializer_list<std::string_view> known) {
        if (!error_.empty() || object.kind != Kind::Object) return;
        for (const JsonMember& m : object.members) {
            if (std::find(known.begin(), known.end(), m.key) != known.end()) continue;
            warnings_.push_back("unknown key \"" + qualified(m.key) + "\" ignored" + describe(m.key_end));
        }
    }

    // Keys are reported with the object they are in ("sound.volume"); "" for the top.
    void enter(std::string_view key) { prefix_ = key.empty() ? std::string() : std::string(key) + "."; }

    void fail_at(const JsonValue& v, std::string message) { fail(std::move(message), v.end); }

private:
    const JsonValue* find(const JsonValue& object, std::string_view key) const {
        if (!error_.empty() || object.kind != Kind::Object) return nullptr;
        return object.find(key);
    }

    std::string qualified(std::string_view key) const { return prefix_ + std::string(key); }

    void mismatch(const JsonValue& v, std::string_view key, std::string_view expected) {
        fail("invalid type for \"" + qualified(key) + "\": expected " + std::string(expected) + ", found " +
                 describe_kind(v),
             v.end);
    }

    void fail(std::string message, TextPosition at) {
        if (error_.empty()) error_ = std::move(message) + describe(at);
    }

    std::vector<std::string>& warnings_;
    std::string prefix_;
    std::string error_;
};

}  // namespace

Result<ExhibitSettings> parse_exhibit_settings(std::string_view text, std::vector<std::string>& warnings) {
    const auto root = read_json(text, DuplicateKeys::Reject);
    if (!root) return root.error();
    if (root->kind != Kind::Object)
        return Error::make("expected an object, found " + describe_kind(*root) + describe(root->end));

    ExhibitSettings exhibit;
    exhibit.present = true;
    std::vector<std::string> found;  // kept only when the whole file is good
    ExhibitReader reader(found);
    reader.unknown(*root, {"sound", "attract", "while_playing"});
    if (const JsonValue* sound = root->find("sound")) {
        reader.object(*sound, "sound");
        reader.enter("sound");
        SoundSettings& s = exhibit.sound;
        reader.number(*sound, "volume", 0.0, 1.0, s.volume);
        reader.number(*sound, "max_volume", 0.0, 1.0, s.max_volume);
        reader.text(*sound, "device", s.device);
        reader.boolean(*sound, "normalize", s.normalize);
        reader.number(*sound, "target_lufs", -70.0, -5.0, s.target_lufs);
        reader.number(*sound, "max_boost_db", 0.0, 40.0, s.max_boost_db);
        reader.unknown(*sound, {"volume", "max_volume", "device", "normalize", "target_lufs", "max_boost_db"});
    }
    if (const JsonValue* attract = root->find("attract")) {
        reader.object(*attract, "attract");
        reader.enter("attract");
        AttractSettings& a = exhibit.attract;
        reader.texts(*attract, "videos", a.videos);
        reader.number(*attract, "volume", 0.0, 1.0, a.volume);
        reader.boolean(*attract, "show_logo", a.show_logo);
        reader.unknown(*attract, {"videos", "volume", "show_logo"});
    }
    reader.enter("");
    std::string rule = "ignore";
    reader.text(*root, "while_playing", rule);
    if (reader.error().empty()) {
        if (rule == "switch") {
            exhibit.while_playing = WhilePlaying::Switch;
        } else if (rule == "restart") {
            exhibit.while_playing = WhilePlaying::Restart;
        } else if (rule != "ignore") {
            reader.fail_at(*root->find("while_playing"),
                           "\"while_playing\" must be \"ignore\", \"switch\" or \"restart\", found \"" + rule + "\"");
        }
    }
    if (!reader.error().empty()) return Error::make(reader.error());
    SoundSettings& s = exhibit.sound;
    if (s.volume && *s.volume > s.max_volume) {
        found.push_back("\"sound.volume\" " + number_text(*s.volume) + " is above \"sound.max_volume\" " +
                        number_text(s.max_volume) + ": " + number_text(s.max_volume) + " is used");
        s.volume = s.max_volume;
    }
    warnings.insert(warnings.end(), found.begin(), found.end());
    return exhibit;
}

ExhibitReading read_exhibit_file(const std::string& path, bool required) {
    ExhibitReading reading;
    if (!required && !file_exists(path)) return reading;
    auto text = read_text_file(path);
    if (!text) {
        reading.error = Error::make("Failed to read exhibit file: " + path, text.error().message);
        reading.source = text.error().message;
        return reading;
    }
    reading.source = *text;
    auto parsed = parse_exhibit_settings(*text, reading.warnings);
    if (!parsed) {
        reading.warnings.clear();
        reading.error = Error::make("Failed to parse exhibit file: " + path, parsed.error().message);
        return reading;
    }
    reading.settings = std::move(parsed.value());
    return reading;
}

ExhibitSettings load_exhibit_file(const std::string& path, bool required) {
    ExhibitReading reading = read_exhibit_file(path, required);
    if (reading.error) {
        logs::core().error("{}: {}; its settings are off", reading.error->message, reading.error->cause);
        return {};
    }
    for (const std::string& warning : reading.warnings) logs::core().warn("Exhibit file {}: {}", path, warning);
    if (reading.settings.present) logs::core().info("Exhibit file: {}", path);
    return reading.settings;
}

double sound_volume(const ExhibitSettings& exhibit, double fixed) {
    if (!exhibit.present) return fixed;
    return std::min(exhibit.sound.volume.value_or(fixed), exhibit.sound.max_volume);
}

}  // namespace tessivo
