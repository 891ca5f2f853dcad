#pragma once
// What checking one video file found out: whether this build plays it and,
// when asked, how loud it is.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "player/loudness_gain.h"

namespace tessivo {

struct MediaCheck {
    bool playable = false;
    std::string reason;  // why it will not play; empty when it will
    double duration_seconds = 0.0;
    int width = 0;
    int height = 0;
    std::string video_codec;
    bool has_sound = false;   // a sound track this build decodes
    std::string sound_codec;  // also of a track it cannot decode
    std::string sound_note;   // why a sound track present is not played
    bool loudness_measured = false;
    std::optional<Loudness> loudness;  // when measured and there is sound
    // False when the check itself could not run (the decoders did not load):
    // says nothing about the file, so it is not kept and is tried again.
    bool conclusive = true;
    friend bool operator==(const MediaCheck&, const MediaCheck&) = default;
};

// Called between packets: waits while the check must pause; false when it
// must stop (its result is then thrown away).
using KeepChecking = std::function<bool()>;

// Checks the file at `path` with this build's decoders.
using CheckMediaFile =
    std::function<MediaCheck(const std::string& path, bool measure_loudness, const KeepChecking& keep_going)>;

}  // namespace tessivo
