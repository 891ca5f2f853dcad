#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/admin_state.h"
#include "common/clock.h"

namespace tessivo {

struct Fade {
    Instant start;
    uint64_t duration = 0;  // ms, copied from fade_duration_ms when the fade began
    bool to_black = false;
    bool operator==(const Fade&) const = default;
};

// A tag's scan whose play log line waits for its video's first picture on
// screen, which gives the line its latency.
struct PendingScan {
    std::optional<Instant> entered;   // the tag's Enter; none: not known
    WallTime at;                      // when the scan was handled
    std::optional<double> gain_db{};  // the loudness correction played at, when normalizing
    bool operator==(const PendingScan&) const = default;
};

struct PlayingState {
    std::string video_path;
    std::string tag;  // empty when play-next started the video
    Instant started;
    std::optional<Fade> fade;
    std::optional<PendingScan> scan{};  // until the first picture is on screen
    bool end_logged = false;            // the video's end is in the play log
    bool operator==(const PlayingState&) const = default;
};

// A video is being opened off the UI thread; the screen shown before it stays
// until its first picture is ready. Tags are ignored as while playing.
struct OpeningState {
    std::string video_path;
    std::string tag;  // empty when play-next started the video
    std::optional<PendingScan> scan{};
    bool operator==(const OpeningState&) const = default;
};

struct IdleState {
    bool operator==(const IdleState&) const = default;
};

// The read-only status screen, opened from the idle screen: what the kiosk
// found in its folder, its tags and its devices. Tags are ignored meanwhile.
struct StatusState {
    std::vector<std::string> videos;                            // the folder's, listed when it opened
    std::vector<std::pair<std::string, std::string>> mappings;  // tag and video, by tag, as when it opened
    size_t first_row = 0;                                       // the row at the top of the screen
    bool operator==(const StatusState&) const = default;
};

using AppState = std::variant<IdleState, PlayingState, AdminState, OpeningState, StatusState>;

inline bool is_idle(const AppState& s) { return std::holds_alternative<IdleState>(s); }
inline bool is_playing(const AppState& s) { return std::holds_alternative<PlayingState>(s); }
inline bool is_admin(const AppState& s) { return std::holds_alternative<AdminState>(s); }
inline bool is_opening(const AppState& s) { return std::holds_alternative<OpeningState>(s); }
inline bool is_status(const AppState& s) { return std::holds_alternative<StatusState>(s); }

}  // namespace tessivo
