#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tessivo {

enum class LogoDisplayMode : uint8_t { Centered = 0, Stretched = 1, Tiled = 2, Fit = 3 };
enum class ScaleMode : uint8_t { Fit = 0, Fill = 1, Stretch = 2, Native = 3 };
enum class EndBehavior : uint8_t { FadeToLogo = 0, FadeToBlack = 1, PlayNextVideo = 2, HoldLastFrame = 3 };

// Text in config.json ("centered", "fit", "fade_to_logo", ...).
std::string_view to_file_text(LogoDisplayMode m);
std::string_view to_file_text(ScaleMode m);
std::string_view to_file_text(EndBehavior m);
// Label on screen ("Centered", "Fit", "Fade to Logo", ...).
std::string_view label(LogoDisplayMode m);
std::string_view label(ScaleMode m);
std::string_view label(EndBehavior m);

struct LogoConfig {
    std::string path = "./logo.png";  // empty: the built-in logo
    LogoDisplayMode display_mode = LogoDisplayMode::Centered;
    float opacity = 1.0f;
    bool operator==(const LogoConfig&) const = default;
};

struct PlaybackConfig {
    ScaleMode scale_mode = ScaleMode::Fit;
    EndBehavior end_behavior = EndBehavior::FadeToLogo;
    uint64_t fade_duration_ms = 3000;
    std::vector<std::string> video_order;  // empty: alphabetical
    bool loop_playlist = false;
    bool operator==(const PlaybackConfig&) const = default;
};

struct Config {
    std::string video_directory = "./videos";
    uint64_t input_timeout_ms = 50;
    uint64_t playback_cooldown_ms = 2000;
    bool admin_code_enabled = true;
    bool fullscreen = true;
    bool mock_mode = false;
    LogoConfig logo;
    PlaybackConfig playback;

    bool operator==(const Config&) const = default;

    // Missing file: the defaults are written there first and returned.
    static Result<Config> load(const std::string& path);
    Status save(const std::string& path) const;
};

// The exact written form (pretty JSON, two spaces, no final newline).
// Fails with "Failed to serialize config" when a text is not valid UTF-8.
Result<std::string> serialize_config(const Config& config);
// Replaces the file's content crash-safely with an already serialised text.
// Fails with "Failed to write config file: {path}".
Status write_config_file(const std::string& path, std::string_view text);
// Reading rules of the file; error message is the reader's description.
Result<Config> parse_config(std::string_view text);

}  // namespace tessivo
