#pragma once
// The status screen's lines, worked out from the kiosk's record so that the
// screen only draws them: every video with what the media check found, the
// tags that will play nothing, the sound device, the reader, the exhibit
// file and the update check.
#include <cstdint>
#include <string>
#include <vector>

#include "app/kiosk_app.h"

namespace tessivo {

enum class StatusRowKind : uint8_t {
    Heading,
    Plain,
    Muted,    // nothing known yet
    Problem,  // drawn red: a file that will not play, a tag that plays nothing
};

struct StatusRow {
    StatusRowKind kind = StatusRowKind::Plain;
    std::string text;
    bool operator==(const StatusRow&) const = default;
};

std::vector<StatusRow> status_rows(const KioskApp& app, const StatusState& status);

// "1:02:03" / "2:05.4" for a video's duration.
std::string duration_text(double seconds);

}  // namespace tessivo
