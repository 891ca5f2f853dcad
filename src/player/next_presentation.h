#pragma once
// What the screen does next with a playback pass: show the picture at the
// head of the queue, drop it, wait, start the pass's clock, or end. A pure
// function of the pass's state, the queue's head, the clocks and `now`, so
// every case is a row of a table.
//
// Wait never clears the screen: whatever went up last stays there. Before a
// pass's first picture is queued the answer is Wait, so a screen that keeps
// its last picture holds it until the new first picture is ready.
#include <cstdint>
#include <optional>

#include "common/clock.h"
#include "player/media_clock.h"

namespace tessivo {

inline constexpr double kAudioClockMaxAge = 0.3;  // older audio stamps: sound stalled, use the wall clock
inline constexpr double kClockStartWait = 0.3;    // longest the first picture waits for the decoder

// What one pass has put on screen so far; a rewind starts a new one.
struct PresentationState {
    // The pass's first picture, once shown. It goes up at once, before the
    // clock starts; the clock then starts from it.
    std::optional<double> first_pts;
    Instant first_shown_at{};
    double shown_until = 0.0;  // pts at which the picture shown last expires

    bool operator==(const PresentationState&) const = default;
};

// The front of the picture queue for the pass, and whether more will come.
struct QueueHead {
    std::optional<double> pts;  // the next picture; none while none is queued
    double duration = 0.0;
    std::optional<double> next_pts;  // the picture queued behind it
    bool full = false;               // the decoder is as far ahead as it may be
    bool drained = false;            // the decoder has queued the pass's last picture
    bool stalled = false;            // nothing came from the source for the stall timeout
    bool lost = false;               // a rewind could not seek: nothing more will come
};

struct PresentationClocks {
    uint64_t generation = 0;          // of the pass; a clock of another pass reads as unknown
    std::optional<MediaClock> sound;  // when the video plays sound: stamped by the device
    MediaClock wall;                  // runs in real time from where the pass's clock started
    bool sound_done = true;           // no sound, or all of it played (or the device is gone)
};

enum class PresentationStep : uint8_t {
    Show,        // take the head and put it on screen
    Drop,        // take the head and let it go: the picture behind it is due too
    Wait,        // nothing to do before `until`
    StartClock,  // start the wall clock at `position` now, then decide again
    End,         // the pass is over
};

struct PresentationDecision {
    PresentationStep step = PresentationStep::Wait;
    // Wait: when the head falls due; none while that depends on the decoder,
    // the sound or the clock's start (look again soon).
    std::optional<Instant> until;
    double position = 0.0;  // Show, Drop: the pass's position; StartClock: where the clock starts
    bool behind = false;    // Show: the picture goes up more than half its duration late

    bool operator==(const PresentationDecision&) const = default;
};

// The pass's position at `now`: the sound's clock while it is fresh, else
// the wall clock; none before the clock started.
std::optional<double> presentation_position(const PresentationClocks& clocks, Instant now);

PresentationDecision next_presentation(const PresentationState& state, const QueueHead& head,
                                       const PresentationClocks& clocks, Instant now);

// The state once a picture at `pts` lasting `duration` went on screen at `now`.
PresentationState after_showing(PresentationState state, double pts, double duration, Instant now);

}  // namespace tessivo
