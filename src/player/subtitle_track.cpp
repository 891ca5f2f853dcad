#include "player/subtitle_track.h"

#include <algorithm>
#include <cmath>

namespace tessivo {
namespace {

constexpr double kKeptAfterEnd = 10.0;  // seconds

}  // namespace

std::string strip_ass_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            const auto close = text.find('}', i);
            // A brace that is never closed stays in the text as an ordinary character.
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == 'N' || next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == 'h') {
                out += ' ';
                ++i;
                continue;
            }
        }
        out += c;
    }
    // Trailing line breaks only push the text up.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string ass_event_text(std::string_view event) {
    std::size_t pos = 0;
    // Skips exactly eight commas, so commas in the spoken text survive; a line with fewer is taken
    // whole as text.
    for (int field = 0; field < 8; ++field) {
        const auto comma = event.find(',', pos);
        if (comma == std::string_view::npos) return strip_ass_tags(event);
        pos = comma + 1;
    }
    return strip_ass_tags(event.substr(pos));
}

void SubtitleTrack::add(SubtitleCue cue, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
    // A cue without an end lasts until the next one begins; a screen ends
    // every one before it.
    for (auto& earlier : cues_) {
        if ((std::isinf(earlier.end) && earlier.start < cue.start) || (cue.replaces && earlier.start <= cue.start)) {
            earlier.end = std::min(earlier.end, cue.start);
        }
    }
    // The demuxer reads a second or so ahead of the screen: cues long over are
    // never shown again in this pass (a film's bitmaps would pile up).
    std::erase_if(cues_, [&](const SubtitleCue& earlier) { return earlier.end < cue.start - kKeptAfterEnd; });
    cues_.push_back(std::move(cue));
}

std::string SubtitleTrack::text_at(double position, uint64_t generation) const {
    std::lock_guard lock(mutex_);
    std::string text;
    if (generation != generation_) return text;
    for (const auto& cue : cues_) {
        // The end is exclusive, so back-to-back cues never overlap at the boundary.
        if (cue.start <= position && position < cue.end && !cue.text.empty()) {
            if (!text.empty()) text += '\n';
            text += cue.text;
        }
    }
    return text;
}

std::vector<std::shared_ptr<const SubtitleImage>> SubtitleTrack::images_at(double position, uint64_t generation) const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<const SubtitleImage>> images;
    if (generation != generation_) return images;
    for (const auto& cue : cues_) {
        if (cue.start <= position && position < cue.end && cue.image) images.push_back(cue.image);
    }
    return images;
}

void SubtitleTrack::clear(uint64_t generation) {
    std::lock_guard lock(mutex_);
    cues_.clear();
    generation_ = generation;
}

}  // namespace tessivo
