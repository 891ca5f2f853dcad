#include "player/next_presentation.h"

namespace tessivo {
namespace {

// A threaded decoder delivers its first pictures late; starting the clock
// only once it is ahead (or has nothing more) keeps them from being dropped.
bool clock_may_start(const PresentationState& state, const QueueHead& head, Instant now) {
    return head.full || head.drained || seconds_between(state.first_shown_at, now) >= kClockStartWait;
}

bool pass_ended(const PresentationState& state, const QueueHead& head, const PresentationClocks& clocks,
                std::optional<double> position) {
    if (head.lost) return true;
    bool video_done = head.drained && !head.pts;
    if (video_done && state.first_pts) {
        video_done = !position || *position >= state.shown_until;  // the last picture has its time
    }
    if (video_done && clocks.sound_done) return true;
    return head.stalled && !head.pts;
}

PresentationDecision show_or_drop(const QueueHead& head, double position) {
    if (head.next_pts && *head.next_pts <= position) return {PresentationStep::Drop, {}, position, false};
    return {PresentationStep::Show, {}, position, position - *head.pts > head.duration / 2};
}

}  // namespace

std::optional<double> presentation_position(const PresentationClocks& clocks, Instant now) {
    if (clocks.sound && clock_fresh(*clocks.sound, now, kAudioClockMaxAge)) {
        if (auto at = clock_at(*clocks.sound, clocks.generation, now)) return at;
    }
    return clock_at(clocks.wall, clocks.generation, now);
}

PresentationDecision next_presentation(const PresentationState& state, const QueueHead& head,
                                       const PresentationClocks& clocks, Instant now) {
    const auto position = presentation_position(clocks, now);
    if (position) {
        if (head.pts && *head.pts <= *position) return show_or_drop(head, *position);
    } else if (!state.first_pts && head.pts) {
        // The first picture of a pass goes on screen at once: it answers the tag.
        return show_or_drop(head, *head.pts);
    }
    if (pass_ended(state, head, clocks, position)) return {PresentationStep::End, {}, 0.0, false};
    if (!position && state.first_pts && clock_may_start(state, head, now)) {
        return {PresentationStep::StartClock, {}, *state.first_pts, false};
    }
    if (position && head.pts) return {PresentationStep::Wait, due_at(*head.pts, *position, now), 0.0, false};
    return {};
}

PresentationState after_showing(PresentationState state, double pts, double duration, Instant now) {
    if (!state.first_pts) {
        state.first_pts = pts;
        state.first_shown_at = now;
    }
    state.shown_until = pts + duration;
    return state;
}

}  // namespace tessivo
