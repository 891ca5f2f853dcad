/*
 * Loads and saves the settings file and maps the settings enumerations to their texts. Both the
 * first-run defaults and later saves pass through Config::save, which serialises and then calls
 * write_config_file for the atomic replacement.
 */
#include "config/config.h"

#include "common/atomic_file.h"
#include "config/config_enum_texts.h"
#include "config/text_file.h"

namespace tessivo {
namespace {

// Empty for a value outside the enumeration, which the writer refuses.
template <class E, size_t N>
std::string_view text_of(E value, const std::array<std::string_view, N>& texts) {
    // With four texts, a value of 7 gives an empty view instead of a read past the array.
    const auto index = static_cast<size_t>(value);
    return index < texts.size() ? texts[index] : std::string_view{};
}

}  // namespace

std::string_view to_file_text(LogoDisplayMode m) { return text_of(m, EnumTexts<LogoDisplayMode>::file); }
std::string_view to_file_text(ScaleMode m) { return text_of(m, EnumTexts<ScaleMode>::file); }
std::string_view to_file_text(EndBehavior m) { return text_of(m, EnumTexts<EndBehavior>::file); }
std::string_view label(LogoDisplayMode m) { return text_of(m, EnumTexts<LogoDisplayMode>::labels); }
std::string_view label(ScaleMode m) { return text_of(m, EnumTexts<ScaleMode>::labels); }
std::string_view label(EndBehavior m) { return text_of(m, EnumTexts<EndBehavior>::labels); }

Result<Config> Config::load(const std::string& path) {
    if (!file_exists(path)) {
        // If the defaults cannot be written, load fails instead of returning them unsaved.
        Config defaults;
        if (auto saved = defaults.save(path); !saved) return saved.error();
        return defaults;
    }
    auto text = read_text_file(path);
    if (!text) return Error::make("Failed to read config file: " + path, text.error().message);
    auto config = parse_config(*text);
    // A file that does not parse is reported and left as it is, never replaced by defaults.
    if (!config) return Error::make("Failed to parse config file: " + path, config.error().message);
    return config;
}

Status Config::save(const std::string& path) const {
    // Serialising comes first, so a failure here leaves the existing file untouched.
    const auto text = serialize_config(*this);
    if (!text) return text.error();
    return write_config_file(path, *text);
}

Status write_config_file(const std::string& path, std::string_view text) {
    if (auto written = atomic_write_file(path, text); !written)
        return Error::make("Failed to write config file: " + path, written.error().message);
    return {};
}

}  // namespace tessivo
