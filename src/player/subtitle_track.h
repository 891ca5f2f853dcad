#pragma once
// Decoded subtitles (text or pictures) of the playing generation, written by
// the demux thread and read by the UI thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "player/subtitle_image.h"

namespace tessivo {

// The text of an ASS event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,
// MarginV,Effect,Text", as decoders give it), override tags removed.
std::string ass_event_text(std::string_view event);
// Removes {...} override blocks and turns \N, \n into line breaks and \h into a space.
std::string strip_ass_tags(std::string_view text);

struct SubtitleCue {
    double start = 0.0;  // seconds
    double end = 0.0;    // may be infinity: shown until the next cue
    std::string text;
    std::shared_ptr<const SubtitleImage> image;  // a bitmap subtitle's picture
    // Bitmap subtitles are screens, each replacing the one before; an empty
    // one (no picture) only clears it.
    bool replaces = false;
};

class SubtitleTrack {
public:
    void add(SubtitleCue cue, uint64_t generation);
    // Text of every cue showing at `position`, joined by line breaks.
    std::string text_at(double position, uint64_t generation) const;
    // Pictures of every cue showing at `position`, oldest first.
    std::vector<std::shared_ptr<const SubtitleImage>> images_at(double position, uint64_t generation) const;
    void clear(uint64_t generation);

private:
    mutable std::mutex mutex_;  // guards everything below
    std::vector<SubtitleCue> cues_;
    uint64_t generation_ = 0;
};

}  // namespace tessivo
