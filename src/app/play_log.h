#pragma once
// What the play log keeps: one record per tag scan and one per end of a
// video. The kiosk hands records to a PlayLog on the UI thread; the writer
// (play_log_writer.h) formats and appends them on its own thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "common/clock.h"

namespace tessivo {

// Switched and Restarted: a scan while a video played started its own video
// (exhibit.json's while_playing); never seen under the default rule.
enum class ScanOutcome : uint8_t {
    Played,
    UnknownTag,
    FileNotFound,
    Failed,
    IgnoredPlaying,
    Assigned,
    Switched,
    Restarted
};
inline constexpr size_t kScanOutcomeCount = 8;

// Why a video stopped: it reached its end, the operator entered admin mode,
// the kiosk closed, or a scan started another video or this one again.
enum class EndReason : uint8_t { Ended, Admin, Quit, Switched, Restarted };

struct ScanRecord {
    WallTime at;  // when the tag was read
    std::string tag;
    std::optional<std::string> video;  // none: the tag has no video
    ScanOutcome outcome = ScanOutcome::Played;
    std::optional<Millis> latency;    // played: from the tag's Enter to its video's first picture on screen
    std::optional<double> gain_db{};  // played while normalizing: the loudness correction applied
};

struct VideoEndRecord {
    WallTime at;
    std::optional<std::string> tag;  // none: play-next started the video
    std::string video;
    EndReason reason = EndReason::Ended;
    double seconds_played = 0.0;  // from the first picture
};

using PlayLogRecord = std::variant<ScanRecord, VideoEndRecord>;

class PlayLog {
public:
    virtual ~PlayLog() = default;
    // UI thread; never waits for the disk.
    virtual void record(PlayLogRecord record) = 0;
};

// The words the log and the metrics use: "played", "unknown_tag", ...
const char* outcome_word(ScanOutcome outcome);
const char* end_reason_word(EndReason reason);

}  // namespace tessivo
