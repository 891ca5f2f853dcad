// The debug record of what each frame on screen showed: its line for each
// kind of picture, and a file that holds one run's frames in order.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/presentation_log.h"
#include "support/scratch_folder.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

TEST(PresentationLine, NamesEachPictureWithItsTimeInMilliseconds) {
    struct Case {
        ShownPicture shown;
        SteadyClock::duration at;
        const char* line;
    };
    const Case cases[] = {
        {{ShownKind::Logo}, 0ms, "0.000 logo\n"},
        {{ShownKind::Black}, 1500us, "1.500 black\n"},
        {{ShownKind::Video, 3}, 12s, "12000.000 video 3\n"},
        {{ShownKind::Held, 3}, 12034567ns, "12.035 held 3\n"},
        {{ShownKind::Attract, 1}, 40ms, "40.000 attract 1\n"},
        {{ShownKind::Admin}, 1ms, "1.000 admin\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(presentation_line(c.shown, c.at), c.line);
}

TEST(PresentationLogFile, StartsEmptyAndKeepsTheFramesInOrder) {
    test::ScratchFolder dir;
    dir.write("frames.log", "99.000 video 7\n");  // an earlier run's
    const Instant start = steady_now();
    {
        auto log = PresentationLog::open(dir.path("frames.log"), start);
        ASSERT_TRUE(log) << log.error().message;
        log.value()->record({ShownKind::Video, 1}, start + 10ms);
        log.value()->record({ShownKind::Held, 1}, start + 20ms);
        log.value()->flush();
        EXPECT_EQ(dir.read("frames.log"), "10.000 video 1\n20.000 held 1\n");
        log.value()->record({ShownKind::Video, 2}, start + 30ms);
    }  // what is queued is written before the log goes
    EXPECT_EQ(dir.read("frames.log"), "10.000 video 1\n20.000 held 1\n30.000 video 2\n");
}

TEST(PresentationLogFile, AFolderThatIsNotThereIsAnError) {
    test::ScratchFolder dir;
    EXPECT_FALSE(PresentationLog::open(dir.path("missing/frames.log")));
}

}  // namespace
}  // namespace tessivo
