#pragma once
// Decoded text subtitles of the playing generation, written by the demux
// thread and read by the UI thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
};

class SubtitleTrack {
public:
    void add(SubtitleCue cue, uint64_t generation);
    // Text of every cue showing at `position`, joined by line breaks.
    std::string text_at(double position, uint64_t generation) const;
    void clear(uint64_t generation);

private:
    mutable std::mutex mutex_;  // guards everything below
    std::vector<SubtitleCue> cues_;
    uint64_t generation_ = 0;
};

}  // namespace tessivo
