/*
 * Plays scripts of timed key presses into a TagReader and compares what comes out, as plain texts,
 * with what is expected. Small builders make the scripts: a typed string, a scan placed by the
 * time of its Enter, or a single press, joined with + in playing order. Each press reaches on_key
 * with a time counted from one fixed origin, so no test sleeps or reads the real clock. The reader
 * keeps its digits and its last tag between calls, so cases that must not affect each other build
 * their own reader.
 */
#include "input/tag_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace tessivo {
namespace {

using std::chrono::milliseconds;

// A fixed origin far from the clock's epoch so scripts may step backwards.
const Instant ORIGIN = Instant{} + std::chrono::hours(24);

struct Press {
    Key key;
    int64_t at_ms;  // relative to ORIGIN
    bool ctrl = false;
    bool shift = false;
};
using Script = std::vector<Press>;

// Relies on Num0 to Num9 being consecutive in Key: '7' becomes Num0 + 7. Only a capital A maps to
// Key::A; 'B' and 'a' alike become Other.
Key key_for(char c) {
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
    if (c == '\n') return Key::Enter;
    if (c == 'A') return Key::A;
    return Key::Other;  // any other letter
}

// One press per character of `keys` ("\n" is Enter), the first at `start_ms`,
// each following one `gap_ms` after the previous.
Script typed(std::string_view keys, int64_t start_ms, int64_t gap_ms = 10) {
    Script s;
    for (size_t i = 0; i < keys.size(); ++i)
        s.push_back({key_for(keys[i]), start_ms + static_cast<int64_t>(i) * gap_ms});
    return s;
}

// A reader's burst of `id` whose Enter lands at `enter_ms`.
Script scan(std::string_view id, int64_t enter_ms) {
    // The Enter is press number id.size() counting from 0, so starting that many gaps of 10 ms
    // earlier lands it on time: ten digits with the Enter at 1500 start at 1400. The 10 must match
    // the default gap of typed.
    const auto digits = static_cast<int64_t>(id.size());
    return typed(std::string(id) + "\n", enter_ms - digits * 10);
}

// Joins without sorting or shifting times, so the second script may start before the first ends;
// the cases with a clock going backwards depend on that.
Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Script press(Key key, int64_t at_ms, bool ctrl = false, bool shift = false) { return {{key, at_ms, ctrl, shift}}; }

// Events as texts: the tag id, or "admin" for the admin trigger.
std::vector<std::string> run(TagReader& reader, const Script& script) {
    std::vector<std::string> out;
    for (const Press& p : script) {
        for (const TagEvent& e : reader.on_key(p.key, p.ctrl, p.shift, ORIGIN + milliseconds(p.at_ms))) {
            // A variant holding anything but a Tag counts as the admin trigger, so a further kind
            // of event would show up here as "admin".
            if (const auto* tag = std::get_if<TagEvent::Tag>(&e.v))
                out.push_back(tag->id);
            else
                out.push_back("admin");
        }
    }
    return out;
}

// Cases fill these fields by position, so one that sets mock or the timeout has to spell out the
// buffer before it, and a new field belongs at the end. The default expects an empty buffer, which
// also holds after an Enter that gave no tag, as with nine digits.
struct ReaderCase {
    const char* name;
    Script script;
    std::vector<std::string> events;
    std::string buffer_after = "";
    bool mock = false;
    uint64_t timeout_ms = 50;
};

// GoogleTest finds this by argument-dependent lookup and prints a case by its name rather than as
// raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class TagReaderScript : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TagReaderScript, EmitsExpectedEvents) {
    const ReaderCase& c = GetParam();
    TagReader reader(c.timeout_ms, c.mock);
    EXPECT_EQ(run(reader, c.script), c.events);
    EXPECT_EQ(reader.buffer(), c.buffer_after);
}

const std::vector<std::string> NONE{};

// Names become part of the test names, so they must be unique and hold only letters, digits and
// underscores. Gaps run from digit to digit: in LettersAreSkippedWithoutReset the 5 comes at 40
// and the 6 at 70, 30 ms apart and within 50. DigitAfterAPauseStartsANewId waits 460 ms after its
// fifth digit, so those five are dropped. With twenty-one digits the eleventh empties the buffer
// and is lost with the rest, which leaves digits 12 to 21 for the Enter.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagReaderScript,
    ::testing::Values(
        ReaderCase{"TenDigitsWithinTimeout", typed("0004567890\n", 0), {"0004567890"}},
        // The gap check is strict: exactly the timeout still belongs to the burst.
        ReaderCase{"GapsOfExactlyTheTimeout", typed("1234567890\n", 0, 50), {"1234567890"}},
        ReaderCase{"HumanTypingNeverFormsATag", typed("1234567890\n", 0, 51), NONE},
        ReaderCase{"DigitAfterAPauseStartsANewId", typed("98765", 0) + typed("1234567890\n", 500), {"1234567890"}},
        ReaderCase{"NineDigits", typed("123456789\n", 0), NONE},
        ReaderCase{"EleventhDigitEmptiesTheBuffer", typed("12345678901", 0), NONE, ""},
        ReaderCase{"ElevenDigitsThenEnter", typed("12345678901\n", 0), NONE},
        ReaderCase{"TwentyOneDigitsKeepTheLastTen", typed("123456789012345678901\n", 0), {"2345678901"}},
        ReaderCase{"LettersAreSkippedWithoutReset", typed("12345AB67890\n", 0), {"1234567890"}},
        ReaderCase{"EnterSixtyMsLate", typed("1234567890", 0) + press(Key::Enter, 90 + 60), NONE},
        ReaderCase{"EnterWithEmptyBuffer", typed("\n", 0), NONE},
        ReaderCase{"PartialBurstStaysBuffered", typed("12345", 0), NONE, "12345"},
        ReaderCase{"SameTagOneAndAHalfSecondsApart", scan("1111111111", 0) + scan("1111111111", 1500), {"1111111111"}},
        // Whole seconds: 1.999 s is still one second.
        ReaderCase{"SameTagJustUnderTwoSecondsApart", scan("1111111111", 0) + scan("1111111111", 1999), {"1111111111"}},
        ReaderCase{
            "SameTagTwoSecondsApart", scan("1111111111", 0) + scan("1111111111", 2000), {"1111111111", "1111111111"}},
        // Counted from the last emitted tag: emitted, dropped, emitted, dropped, emitted.
        ReaderCase{"TagReadOnceASecond",
                   scan("2222222222", 0) + scan("2222222222", 1000) + scan("2222222222", 2000) +
                       scan("2222222222", 3000) + scan("2222222222", 4000),
                   {"2222222222", "2222222222", "2222222222"}},
        ReaderCase{"DifferentTagIsNeverDropped",
                   scan("1111111111", 0) + scan("2222222222", 500) + scan("1111111111", 1000),
                   {"1111111111", "2222222222", "1111111111"}},
        ReaderCase{"MockSingleDigitInTime", typed("5\n", 0), {"0000000005"}, "", true},
        ReaderCase{"MockSingleDigitLate", typed("5\n", 0, 100), NONE, "", true},
        ReaderCase{"SingleDigitWithoutMock", typed("5\n", 0), NONE},
        ReaderCase{"MockTenDigits", typed("9876543210\n", 0), {"9876543210"}, "", true},
        ReaderCase{"MockTwoDigits", typed("55\n", 0), NONE, "", true},
        ReaderCase{"CtrlShiftA", press(Key::A, 0, true, true), {"admin"}},
        ReaderCase{"AWithoutBothModifiers",
                   press(Key::A, 0) + press(Key::A, 10, true, false) + press(Key::A, 20, false, true), NONE},
        // The chord does not disturb a burst in progress.
        ReaderCase{"ChordInsideABurst",
                   typed("12345", 0) + press(Key::A, 50, true, true) + typed("67890\n", 60),
                   {"admin", "1234567890"}},
        ReaderCase{"ClockGoingBackwardsMidBurst", typed("12345", 0) + typed("67890\n", -1000), {"1234567890"}},
        ReaderCase{"ClockGoingBackwardsKeepsTheDuplicateWindow",
                   scan("3333333333", 5000) + scan("3333333333", 1000),
                   {"3333333333"}},
        ReaderCase{"LongerTimeout", typed("1234567890\n", 0, 1500), {"1234567890"}, "", false, 1500},
        ReaderCase{"LongerTimeoutIsExactToTheMillisecond", typed("1234567890\n", 0, 1501), NONE, "", false, 1500},
        // A timeout too large for the clock must not wrap into a negative one.
        ReaderCase{"HugeTimeout",
                   typed("1234567890\n", 0, 3'600'000),
                   {"1234567890"},
                   "",
                   false,
                   std::numeric_limits<uint64_t>::max()}),
    [](const ::testing::TestParamInfo<ReaderCase>& p) { return std::string(p.param.name); });

// Which Enter presses end a reader's burst: those the kiosk keeps from the
// admin screens' navigation.
TEST(TagReaderBurstEnd, AnEnterWithinTheTimeoutOfADigit) {
    struct Case {
        const char* name;
        Script script;
        std::vector<bool> enters;  // ends_burst for each Enter, in order
    };
    // The answer hangs on the time since the last digit, not on whether a tag comes out: after
    // eleven digits the buffer is already empty, yet the Enter 10 ms later counts. The operator's
    // Enter at 400 follows the last digit, at 90, by 310 ms and does not.
    const Case cases[] = {
        {"tag", scan("1111111111", 100), {true}},
        {"repeat dropped within two seconds", scan("1111111111", 100) + scan("1111111111", 600), {true, true}},
        {"misread of nine digits", typed("123456789\n", 0), {true}},
        {"eleven digits", typed("12345678901\n", 0), {true}},
        {"Enter alone", typed("\n", 0), {false}},
        {"digits and Enter typed by hand", typed("12\n", 0, 51), {false}},
        {"Enter 60 ms after a burst", typed("1234567890", 0) + press(Key::Enter, 90 + 60), {false}},
        {"an operator's Enter after a scan", scan("1111111111", 100) + press(Key::Enter, 400), {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagReader reader(50, false);
        std::vector<bool> enters;
        for (const Press& p : c.script) {
            const Instant at = ORIGIN + milliseconds(p.at_ms);
            // Asked before on_key sees the same Enter, so the answer rests on earlier presses
            // only.
            if (p.key == Key::Enter) enters.push_back(reader.ends_burst(p.key, at));
            (void)reader.on_key(p.key, p.ctrl, p.shift, at);
        }
        EXPECT_EQ(enters, c.enters);
    }
}

TEST(TagReaderClear, DropsPartialInputButKeepsTheDuplicateMemory) {
    TagReader reader(50, false);
    EXPECT_EQ(run(reader, scan("4444444444", 0)), std::vector<std::string>{"4444444444"});

    EXPECT_TRUE(run(reader, typed("12345", 100)).empty());
    reader.clear_buffer();
    EXPECT_EQ(reader.buffer(), "");
    // Starts 10 ms after the digit at 140, well within the timeout, so without the clear the two
    // halves would join into 1234567890 and give a tag.
    EXPECT_TRUE(run(reader, typed("67890\n", 150)).empty());

    // Still within two seconds of the first read.
    EXPECT_TRUE(run(reader, scan("4444444444", 1000)).empty());
}

}  // namespace
}  // namespace tessivo
