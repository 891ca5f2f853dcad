// The presentation decision for every case a pass meets, with explicit times.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>

#include "player/next_presentation.h"

namespace tessivo {

void PrintTo(const PresentationDecision& d, std::ostream* out) {
    static constexpr const char* kSteps[] = {"Show", "Drop", "Wait", "StartClock", "End"};
    *out << kSteps[static_cast<int>(d.step)] << " position " << d.position << (d.behind ? " behind" : "");
    if (d.until) *out << " until +" << std::chrono::duration<double>(d.until->time_since_epoch()).count() << " s";
}

namespace {

using std::chrono::milliseconds;
using Step = PresentationStep;

const Instant t0 = Instant{} + std::chrono::seconds(100);
constexpr uint64_t kPass = 3;

// A clock of the pass reading `pts` at t0, stamped `ago` before.
MediaClock reading(double pts, milliseconds ago = milliseconds(0), uint64_t generation = kPass) {
    MediaClock clock;
    set_clock_at(clock, pts - std::chrono::duration<double>(ago).count(), generation, t0 - ago);
    return clock;
}

PresentationClocks wall(double pts) { return {kPass, std::nullopt, reading(pts, milliseconds(20)), true}; }

PresentationClocks no_clock() { return {kPass, std::nullopt, {}, true}; }

// The first picture (pts 0) has been on screen for `shown_for`; the picture
// shown last lasts until `until`.
PresentationState shown(milliseconds shown_for, double until = 0.04) { return {0.0, t0 - shown_for, until}; }

QueueHead queued(double pts, std::optional<double> next = std::nullopt) { return {pts, 0.04, next}; }

QueueHead drained(QueueHead head = {}) {
    head.drained = true;
    return head;
}

PresentationDecision show(double position, bool behind = false) { return {Step::Show, {}, position, behind}; }
PresentationDecision drop(double position) { return {Step::Drop, {}, position, false}; }
PresentationDecision wait(std::optional<Instant> until = std::nullopt) { return {Step::Wait, until, 0.0, false}; }
PresentationDecision start_clock(double at) { return {Step::StartClock, {}, at, false}; }
PresentationDecision end() { return {Step::End, {}, 0.0, false}; }

struct Row {
    const char* what;
    PresentationState state;
    QueueHead head;
    PresentationClocks clocks;
    PresentationDecision expected;
};

TEST(NextPresentation, DecidesEveryCaseOfAPass) {
    QueueHead full = queued(0.04);
    full.full = true;
    QueueHead stalled_empty;
    stalled_empty.stalled = true;
    QueueHead stalled_queued = queued(0.04);
    stalled_queued.stalled = true;
    QueueHead lost = queued(0.5);
    lost.lost = true;
    PresentationClocks sound_plays = wall(0.2);
    sound_plays.sound_done = false;

    // Sound reads 1.0, the wall clock 0.5.
    PresentationClocks sound_master = wall(0.5);
    sound_master.sound = reading(1.0, milliseconds(100));
    PresentationClocks sound_stale = wall(0.5);
    sound_stale.sound = reading(1.0, milliseconds(400));
    PresentationClocks sound_of_last_pass = no_clock();
    sound_of_last_pass.sound = reading(1.0, milliseconds(10), kPass - 1);

    const Row rows[] = {
        // The first picture of a pass.
        {"first picture goes up at once, before any clock", {}, queued(0.0), no_clock(), show(0.0)},
        {"first picture of a later pass, at its own time", {}, queued(2.5), no_clock(), show(2.5)},
        {"two first pictures of one time: the older goes", {}, queued(0.0, 0.0), no_clock(), drop(0.0)},
        {"nothing decoded yet: wait, the screen holds what it shows", {}, {}, no_clock(), wait()},
        // The clock's start.
        {"first picture held: the decoder is not ahead yet", shown(milliseconds(100)), queued(0.04), no_clock(),
         wait()},
        {"clock starts from the first picture once the decoder is full", shown(milliseconds(100)), full, no_clock(),
         start_clock(0.0)},
        {"clock starts once the decoder has no more", shown(milliseconds(100)), drained(queued(0.04)), no_clock(),
         start_clock(0.0)},
        {"clock starts once the first picture waited long enough", shown(milliseconds(300)), queued(0.04), no_clock(),
         start_clock(0.0)},
        {"a later pass's clock starts from its own first picture",
         {2.5, t0 - milliseconds(300), 2.54},
         queued(2.54),
         no_clock(),
         start_clock(2.5)},
        {"the last pass's sound does not start the clock", shown(milliseconds(100)), queued(0.04), sound_of_last_pass,
         wait()},
        // Running on the wall clock.
        {"on time", shown(milliseconds(500)), queued(0.04, 0.08), wall(0.04), show(0.04)},
        {"early: wait until it falls due", shown(milliseconds(500)), queued(0.04), wall(0.01),
         wait(t0 + milliseconds(30))},
        {"up to half its duration late: shown", shown(milliseconds(500)), queued(0.04, 0.08), wall(0.06), show(0.06)},
        {"more than half its duration late: shown, behind", shown(milliseconds(500)), queued(0.04, 0.08), wall(0.07),
         show(0.07, true)},
        {"the next picture is due too: dropped", shown(milliseconds(500)), queued(0.04, 0.08), wall(0.08), drop(0.08)},
        // The sound is the master while its clock is fresh.
        {"sound master: due by the sound", shown(milliseconds(500)), queued(0.99), sound_master, show(1.0)},
        {"stale sound: the wall clock", shown(milliseconds(500)), queued(0.99), sound_stale,
         wait(t0 + milliseconds(490))},
        // The end.
        {"drained, the last picture's time over, sound done", shown(milliseconds(500), 0.2), drained(), wall(0.2),
         end()},
        {"the last picture still has its time", shown(milliseconds(500), 0.2), drained(), wall(0.19), wait()},
        {"the sound still plays", shown(milliseconds(500), 0.2), drained(), sound_plays, wait()},
        {"a pass that never had a picture", {}, drained(), no_clock(), end()},
        {"a one-picture pass ends before its clock starts", shown(milliseconds(10)), drained(), no_clock(), end()},
        {"stalled with nothing queued", shown(milliseconds(500)), stalled_empty, wall(0.5), end()},
        {"stalled, but a picture still to show", shown(milliseconds(500)), stalled_queued, wall(0.01),
         wait(t0 + milliseconds(30))},
        {"the rewind could not seek", shown(milliseconds(500)), lost, wall(0.1), end()},
    };
    for (const Row& row : rows) {
        PresentationDecision got = next_presentation(row.state, row.head, row.clocks, t0);
        // Times from seconds in floating point: equal to the microsecond is equal.
        if (got.until && row.expected.until &&
            std::chrono::abs(*got.until - *row.expected.until) < std::chrono::microseconds(1)) {
            got.until = row.expected.until;
        }
        if (std::abs(got.position - row.expected.position) < 1e-9) got.position = row.expected.position;
        EXPECT_EQ(got, row.expected) << row.what;
    }
}

// A screen that wakes at the time a Wait names finds the picture due then;
// waking a tick early would find it not yet due and ask again at once.
TEST(NextPresentation, APictureIsDueAtTheInstantTheWaitNames) {
    for (const double started_at : {0.0, 0.12, 1.5, 3599.96}) {
        PresentationClocks clocks = no_clock();
        set_clock_at(clocks.wall, started_at, kPass, t0);
        for (const double ahead : {0.01, 0.04, 0.1, 0.12, 1.0 / 3.0}) {
            const double pts = started_at + ahead;
            const auto waiting = next_presentation(shown(milliseconds(500)), queued(pts), clocks, t0);
            ASSERT_EQ(waiting.step, Step::Wait) << pts;
            ASSERT_TRUE(waiting.until) << pts;
            EXPECT_EQ(next_presentation(shown(milliseconds(500)), queued(pts), clocks, *waiting.until).step, Step::Show)
                << "started at " << started_at << ", picture at " << pts;
        }
    }
}

TEST(NextPresentation, TheFirstPictureShownIsKeptAcrossLaterOnes) {
    PresentationState state = after_showing({}, 1.5, 0.04, t0);
    state = after_showing(state, 1.54, 0.05, t0 + milliseconds(40));
    EXPECT_EQ(state, (PresentationState{1.5, t0, 1.59}));
}

}  // namespace
}  // namespace tessivo
