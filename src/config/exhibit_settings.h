#pragma once
// exhibit.json: the operator's settings beyond config.json, each feature off
// unless the file turns it on. config.json keeps only its own keys (a key it
// does not know is dropped at its next save), so these live apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tessivo {

struct SoundSettings {
    std::optional<double> volume;  // none: the kiosk's fixed level
    double max_volume = 1.0;       // no level above it, the fixed one included
    std::string device;            // part of an output's name; empty: the default output
    bool normalize = false;
    double target_lufs = -23.0;
    double max_boost_db = 12.0;
    bool operator==(const SoundSettings&) const = default;
};

// The videos the idle screen plays while nobody is at the exhibit.
struct AttractSettings {
    std::vector<std::string> videos;  // names in the video folder, played in order, looping; empty: off
    double volume = 0.0;
    bool show_logo = false;  // the logo drawn over them as on the idle screen
    bool operator==(const AttractSettings&) const = default;
};

// What a scan does while a video plays or opens.
enum class WhilePlaying : uint8_t {
    Ignore,   // the scan is ignored
    Switch,   // another mapped tag starts its video; the same tag is ignored
    Restart,  // the same tag starts its video again; another is ignored
};

struct ExhibitSettings {
    bool present = false;  // a file was read and used
    SoundSettings sound;
    AttractSettings attract;
    WhilePlaying while_playing = WhilePlaying::Ignore;
    bool operator==(const ExhibitSettings&) const = default;
};

inline constexpr std::string_view kExhibitFileName = "exhibit.json";

// The settings in `text`. A key this kiosk does not know, and a volume above
// the ceiling (clamped to it), add a line to `warnings`. A malformed file or
// a wrong type or value fails with the reader's text and position.
Result<ExhibitSettings> parse_exhibit_settings(std::string_view text, std::vector<std::string>& warnings);

// The file at `path`, read as config.json is (no FIFO, no huge file, a
// byte-order mark skipped). A missing file is no error unless `required`
// (the operator named it): every feature is off then, as on any error.
struct ExhibitReading {
    ExhibitSettings settings;
    std::vector<std::string> warnings;
    std::optional<Error> error;  // why the file was not used
    std::string source;          // the text read, else the reason it was not; empty: no file
};
ExhibitReading read_exhibit_file(const std::string& path, bool required);

// The same, with its warnings and error logged, one line each.
ExhibitSettings load_exhibit_file(const std::string& path, bool required);

// The output's level: the file's volume, else `fixed`, never above the ceiling.
double sound_volume(const ExhibitSettings& exhibit, double fixed);

}  // namespace tessivo
