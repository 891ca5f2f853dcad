// The pipeline's building blocks, driven with dummy payloads and explicit times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "decoder/frame_rotation.h"
#include "player/audio_ring.h"
#include "player/frame_queue.h"
#include "player/half_size.h"
#include "player/media_clock.h"
#include "player/serial_queue.h"
#include "player/subtitle_track.h"

namespace tessivo {
namespace {

TEST(SerialQueue, FlushDropsItemsAndStampsTheNewGeneration) {
    SerialQueue<std::unique_ptr<int>> queue;
    ASSERT_TRUE(queue.push(std::make_unique<int>(1), 100, 0.5));
    ASSERT_TRUE(queue.push(std::make_unique<int>(2), 50, 0.5));
    EXPECT_EQ(queue.stats().bytes, 150u);
    queue.flush(7);
    EXPECT_EQ(queue.stats().count, 0u);
    ASSERT_TRUE(queue.push(std::make_unique<int>(3)));
    auto item = queue.try_pop();
    ASSERT_TRUE(item);
    EXPECT_EQ(*item->payload, 3);
    EXPECT_EQ(item->generation, 7u);
    EXPECT_FALSE(queue.try_pop());
}

TEST(SerialQueue, AbortWakesABlockedConsumer) {
    SerialQueue<int> queue;
    // Starts out filled, so the check at the end passes only if pop really returned an empty
    // result.
    std::optional<SerialQueue<int>::Item> got{SerialQueue<int>::Item{}};
    std::thread consumer([&] { got = queue.pop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.abort();
    consumer.join();
    EXPECT_FALSE(got);
    EXPECT_FALSE(queue.push(1));
}

std::shared_ptr<const VideoFrame> frame(double pts, uint64_t generation) {
    auto f = std::make_shared<VideoFrame>();
    f->pts = pts;
    f->generation = generation;
    return f;
}

TEST(FrameQueue, TheHeadIsOfTheGenerationAndTakenOrDroppedInOrder) {
    FrameQueue queue(8);
    for (double pts : {0.00, 0.04}) ASSERT_TRUE(queue.push(frame(pts, 1)));
    for (double pts : {0.00, 0.04, 0.08}) ASSERT_TRUE(queue.push(frame(pts, 2)));

    const QueueHead head = queue.peek(2);
    ASSERT_EQ(head.pts, 0.00);
    EXPECT_EQ(head.next_pts, 0.04);
    EXPECT_FALSE(head.full);
    queue.drop_head(2);
    const auto taken = queue.take_head(2);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->pts, 0.04);
    EXPECT_EQ(taken->generation, 2u);
    EXPECT_EQ(queue.look(2).pts, 0.08);
    EXPECT_EQ(queue.look(2).next_pts, std::nullopt);
    EXPECT_EQ(queue.take_head(2)->pts, 0.08);
    EXPECT_EQ(queue.look(2).pts, std::nullopt);
    EXPECT_FALSE(queue.take_head(2));
}

// A looping video's next pass is decoded while the current one still plays:
// its pictures wait behind the current pass's and are there when it ends.
TEST(FrameQueue, TheNextPassWaitsBehindTheCurrentOneAndIsKeptForIt) {
    FrameQueue queue(8);
    ASSERT_TRUE(queue.push(frame(1.96, 1)));
    for (double pts : {0.00, 0.04}) ASSERT_TRUE(queue.push(frame(pts, 2)));

    EXPECT_EQ(queue.look(1).pts, 1.96);
    EXPECT_EQ(queue.look(1).next_pts, std::nullopt) << "the next pass is not this one's";
    EXPECT_EQ(queue.take_head(1)->pts, 1.96);
    EXPECT_EQ(queue.look(1).pts, std::nullopt);
    EXPECT_FALSE(queue.take_head(1)) << "never a picture of the next pass for this one";
    queue.drop_head(1);
    EXPECT_EQ(queue.next_pts(2), 0.00) << "nothing of the next pass was dropped";

    const QueueHead next = queue.look(2);
    EXPECT_EQ(next.pts, 0.00);
    EXPECT_EQ(next.next_pts, 0.04);
}

TEST(SerialQueue, AdvanceStampsLaterItemsAndKeepsThoseQueued) {
    SerialQueue<int> queue;
    queue.flush(3);
    ASSERT_TRUE(queue.push(1));
    queue.advance(4);
    ASSERT_TRUE(queue.push(2));
    EXPECT_EQ(queue.try_pop()->generation, 3u);
    EXPECT_EQ(queue.try_pop()->generation, 4u);
}

TEST(FrameQueue, DecoderWaitsForRoomAndStaleFramesMakeRoom) {
    FrameQueue queue(2);
    ASSERT_TRUE(queue.push(frame(0.0, 1)));
    ASSERT_TRUE(queue.push(frame(0.04, 1)));
    std::atomic<bool> pushed{false};
    std::thread decoder([&] {
        queue.push(frame(0.0, 2));
        pushed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(pushed.load());
    EXPECT_EQ(queue.peek(2).pts, std::nullopt);  // a query: generation 1 stays
    EXPECT_FALSE(pushed.load());
    EXPECT_EQ(queue.look(2).pts, std::nullopt);  // drops generation 1, wakes the decoder
    decoder.join();
    EXPECT_EQ(queue.next_pts(2), 0.0);

    queue.push(frame(0.04, 2));
    std::thread blocked([&] { EXPECT_FALSE(queue.push(frame(0.08, 2))); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.abort();
    blocked.join();
}

// Starts a decoder pushing `f` and checks that it is still waiting for room.
std::thread push_that_must_wait(FrameQueue& queue, FramePtr f) {
    // The thread goes on running after this function returns, so the flag is shared with it rather
    // than left on this stack. The queue is captured by reference and must outlive the thread,
    // which the caller has to join.
    auto pushed = std::make_shared<std::atomic<bool>>(false);
    std::thread decoder([&queue, f = std::move(f), pushed] {
        EXPECT_TRUE(queue.push(f));
        *pushed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(pushed->load());
    return decoder;
}

// The picture the UI took keeps its place while the UI uploads it; a consumer
// that keeps pictures frees the place by looking again, so it never stalls.
TEST(FrameQueue, ATakenPictureHoldsItsPlaceUntilReleasedOrTheNextLook) {
    FrameQueue queue(1);
    ASSERT_TRUE(queue.push(frame(0.00, 1)));
    auto uploading = queue.take_head(1);
    ASSERT_TRUE(uploading);
    EXPECT_TRUE(queue.full());

    std::thread decoder = push_that_must_wait(queue, frame(0.04, 1));
    uploading.reset();  // upload done
    decoder.join();
    EXPECT_TRUE(queue.full());

    const auto kept = queue.take_head(1);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(queue.peek(1).full) << "peeking changes nothing";
    EXPECT_EQ(queue.look(1).pts, std::nullopt);  // nothing queued, but the kept one gave its place up
    EXPECT_FALSE(queue.full());
    ASSERT_TRUE(queue.push(frame(0.08, 1)));
    EXPECT_EQ(kept->pts, 0.04);
}

TEST(FrameQueue, GrowingWakesTheDecoderAndNeverShrinks) {
    FrameQueue queue(1);
    ASSERT_TRUE(queue.push(frame(0.00, 1)));
    std::thread decoder = push_that_must_wait(queue, frame(0.04, 1));
    // No picture is taken here, so the added second place is the one thing that can let the
    // waiting push finish.
    queue.grow_to(2);
    decoder.join();
    EXPECT_TRUE(queue.full());
    queue.grow_to(1);
    EXPECT_EQ(queue.capacity(), 2u);
}

TEST(FrameQueue, ATakenPictureMayOutliveItsQueue) {
    FramePtr kept;
    {
        FrameQueue queue(2);
        ASSERT_TRUE(queue.push(frame(0.0, 1)));
        kept = queue.take_head(1);
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pts, 0.0);
    kept.reset();
}

TEST(AudioRing, ReaderSkipsStaleBlocksScalesAndPadsWithSilence) {
    AudioRing ring(4, 4, 2, 4);  // 4 blocks of 4 stereo frames at 4 Hz: pts in whole seconds
    const auto write = [&](float value, double pts, uint64_t generation, int frames) {
        AudioBlock* block = ring.writable();
        ASSERT_NE(block, nullptr);
        std::fill(block->samples.begin(), block->samples.end(), value);
        block->frames = frames;
        block->pts = pts;
        block->generation = generation;
        ring.commit();
    };
    write(1.0f, 0.0, 1, 4);
    write(2.0f, 0.0, 2, 4);
    write(3.0f, 1.0, 2, 2);
    write(9.0f, 5.0, 2, 4);
    EXPECT_EQ(ring.writable(), nullptr) << "full";

    std::vector<float> out(8 * 2, -1.0f);
    const MixedAudio first = ring.read(out.data(), 5, 2, 0.5f);
    EXPECT_EQ(first.frames, 5);
    ASSERT_TRUE(first.end_pts);
    EXPECT_DOUBLE_EQ(*first.end_pts, 1.25);  // one frame into the block at 1 s
    EXPECT_EQ(out[0], 1.0f);                 // 2.0 at half volume; generation 1 skipped
    EXPECT_EQ(out[8], 1.5f);

    const MixedAudio rest = ring.read(out.data(), 8, 2, 1.0f);
    EXPECT_EQ(rest.frames, 5);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[2], 9.0f);
    EXPECT_EQ(out[10], 0.0f) << "underrun plays silence";
    EXPECT_TRUE(ring.drained(2));
    EXPECT_FALSE(ring.read(out.data(), 2, 2, 1.0f).end_pts);
}

// The end of one pass, then the next one read ahead: the reader plays the
// first to its last sample, leaves the second for its turn, and the first
// counts as played out although the ring is not empty.
TEST(AudioRing, ThePassReadAheadWaitsForItsTurn) {
    AudioRing ring(4, 4, 2, 4);
    const auto write = [&](float value, double pts, uint64_t generation) {
        AudioBlock* block = ring.writable();
        ASSERT_NE(block, nullptr);
        std::fill(block->samples.begin(), block->samples.end(), value);
        block->frames = 4;
        block->pts = pts;
        block->generation = generation;
        ring.commit();
    };
    write(1.0f, 1.0, 1);
    write(2.0f, 0.0, 2);
    EXPECT_FALSE(ring.drained(1));

    std::vector<float> out(6 * 2, -1.0f);
    const MixedAudio tail = ring.read(out.data(), 6, 1, 1.0f);
    EXPECT_EQ(tail.frames, 4);
    EXPECT_EQ(out[7], 1.0f);
    EXPECT_EQ(out[8], 0.0f) << "the next pass is not mixed into this one";
    EXPECT_TRUE(ring.drained(1));
    EXPECT_FALSE(ring.drained(2));

    const MixedAudio next = ring.read(out.data(), 4, 2, 1.0f);
    EXPECT_EQ(next.frames, 4);
    EXPECT_EQ(out[0], 2.0f);
    ASSERT_TRUE(next.end_pts);
    EXPECT_DOUBLE_EQ(*next.end_pts, 1.0);
    EXPECT_TRUE(ring.drained(2));
}

TEST(MediaClock, RunsInRealTimeAndIsUnknownForAnotherGeneration) {
    const Instant t0{};
    MediaClock clock;
    EXPECT_FALSE(clock_at(clock, 1, t0));
    set_clock_at(clock, 2.0, 1, t0);
    EXPECT_DOUBLE_EQ(*clock_at(clock, 1, t0 + std::chrono::milliseconds(500)), 2.5);
    EXPECT_FALSE(clock_at(clock, 2, t0));
    EXPECT_TRUE(clock_fresh(clock, t0 + std::chrono::milliseconds(200), 0.3));
    EXPECT_FALSE(clock_fresh(clock, t0 + std::chrono::milliseconds(400), 0.3));
    const Instant due = due_at(2.1, 2.0, t0);  // 0.1 s in floating point, rounded up to the tick
    EXPECT_GE(due, t0 + std::chrono::milliseconds(100));
    EXPECT_LE(due, t0 + std::chrono::milliseconds(100) + std::chrono::nanoseconds(1));
    EXPECT_EQ(due_at(1.9, 2.0, t0), t0) << "late frames are due now";
}

TEST(Subtitles, AssMarkupIsRemoved) {
    // The text starts after the eighth comma, so commas further on belong to it. \N becomes a line
    // break and \h a space, a break at the very end is trimmed, and a brace that is never closed
    // stays as text.
    const std::pair<const char*, const char*> cases[] = {
        {"0,0,Default,,0,0,0,,Hello {\\i1}there{\\i0}", "Hello there"},
        {"0,0,Default,,0,0,0,,One\\NTwo\\hthree", "One\nTwo three"},
        {"0,0,Default,,0,0,0,,Commas, in, text", "Commas, in, text"},
        {"0,0,Default,,0,0,0,,{\\an8}Top\\N", "Top"},
        {"0,0,Default,,0,0,0,,Open {brace", "Open {brace"},
    };
    for (const auto& [event, text] : cases) EXPECT_EQ(ass_event_text(event), text) << event;
}

SubtitleCue cue(double start, double end, std::string text = {}, std::shared_ptr<const SubtitleImage> image = {}) {
    SubtitleCue c;
    c.start = start;
    c.end = end;
    c.replaces = text.empty();  // a bitmap screen, or the empty one that clears it
    c.text = std::move(text);
    c.image = std::move(image);
    return c;
}

TEST(Subtitles, CuesShowInTheirIntervalAndOpenEndedOnesUntilTheNext) {
    SubtitleTrack track;
    track.clear(3);
    track.add(cue(1.0, 2.0, "one"), 3);
    track.add(cue(1.5, std::numeric_limits<double>::infinity(), "two"), 3);
    track.add(cue(4.0, 5.0, "three"), 3);
    track.add(cue(0.0, 9.0, "stale"), 2);
    EXPECT_EQ(track.text_at(0.5, 3), "");
    EXPECT_EQ(track.text_at(1.2, 3), "one");
    EXPECT_EQ(track.text_at(1.7, 3), "one\ntwo");
    EXPECT_EQ(track.text_at(3.9, 3), "two");
    EXPECT_EQ(track.text_at(4.5, 3), "three");
    EXPECT_EQ(track.text_at(4.5, 2), "");
}

// Bitmap subtitles are screens: DVB pages carry a long time-out and end with
// an empty page, Blu-ray ones have no end but the next screen; each screen
// replaces the one before. Screens long over are let go.
TEST(Subtitles, EachBitmapScreenReplacesTheOneBeforeAndAnEmptyOneClearsIt) {
    const double forever = std::numeric_limits<double>::infinity();
    auto a = std::make_shared<const SubtitleImage>();
    const auto b = std::make_shared<const SubtitleImage>(), c = std::make_shared<const SubtitleImage>();
    const std::weak_ptr<const SubtitleImage> a_held = a;
    SubtitleTrack track;
    track.clear(1);
    track.add(cue(1.0, 31.0, {}, a), 1);
    track.add(cue(2.0, forever, {}, b), 1);
    track.add(cue(3.0, forever), 1);  // cleared
    track.add(cue(5.0, 6.0, {}, c), 1);
    using Shown = std::vector<std::shared_ptr<const SubtitleImage>>;
    EXPECT_EQ(track.images_at(1.5, 1), Shown{a});
    EXPECT_EQ(track.images_at(2.5, 1), Shown{b});
    EXPECT_EQ(track.images_at(3.5, 1), Shown{});
    EXPECT_EQ(track.images_at(5.5, 1), Shown{c});
    EXPECT_EQ(track.images_at(7.0, 1), Shown{});
    EXPECT_EQ(track.text_at(1.5, 1), "");

    a.reset();  // only the track holds it now
    EXPECT_FALSE(a_held.expired());
    track.add(cue(60.0, 61.0, {}, std::make_shared<SubtitleImage>()), 1);
    EXPECT_TRUE(a_held.expired()) << "a screen over for minutes is still held";
}

TEST(Rotation, TurnsPicturesClockwise) {
    // 3 x 2 picture, each pixel's red byte numbers it:  0 1 2 / 3 4 5
    std::vector<uint8_t> src(3 * 2 * 4, 0);
    for (uint8_t i = 0; i < 6; ++i) src[i * 4u] = i;
    const std::pair<int, std::vector<uint8_t>> cases[] = {
        {0, {0, 1, 2, 3, 4, 5}},
        {90, {3, 0, 4, 1, 5, 2}},  // 2 wide, 3 high
        {180, {5, 4, 3, 2, 1, 0}},
        {270, {2, 5, 1, 4, 0, 3}},
    };
    for (const auto& [degrees, expected] : cases) {
        std::vector<uint8_t> dst(src.size(), 0xff);
        rotate_bgra(src.data(), 3, 2, 3 * 4, degrees, dst.data(), (degrees % 180 == 0 ? 3 : 2) * 4);
        std::vector<uint8_t> order;
        for (std::size_t i = 0; i < 6; ++i) order.push_back(dst[i * 4]);
        EXPECT_EQ(order, expected) << degrees;
    }
}

// Each sample is the rounded mean of its 2 x 2 block, whatever the width
// (the vector code takes eight at a time, the rest one by one) and strides.
TEST(HalvePlane, EachSampleIsTheRoundedMeanOfItsBlock) {
    for (const int width : {1, 7, 8, 9, 16, 23, 960}) {
        SCOPED_TRACE(width);
        // The padding at the row ends differs between source and target, so stepping by width
        // instead of stride gives wrong samples.
        const int height = 3, src_stride = 2 * width + 5, dst_stride = width + 3;
        std::vector<uint8_t> src(static_cast<std::size_t>(src_stride) * 2 * height);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 37 + i / 7) % 256);
        std::vector<uint8_t> dst(static_cast<std::size_t>(dst_stride) * height, 0);
        halve_plane(src.data(), src_stride, width, height, dst.data(), dst_stride);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto at = [&](int sx, int sy) {
                    return int{src[static_cast<std::size_t>(sy * src_stride + sx)]};
                };
                const int sum =
                    at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                // Adding 2 before dividing rounds halves up: a sum of 5 gives 1, a sum of 6 gives
                // 2.
                ASSERT_EQ(dst[static_cast<std::size_t>(y * dst_stride + x)], (sum + 2) / 4) << x << "," << y;
            }
        }
    }
    // White and black blocks stay white and black.
    const std::vector<uint8_t> white(64, 255);
    std::vector<uint8_t> out(16, 0);
    // Four times 255 is 1020, which does not fit in a byte: a sum kept in eight bits would not
    // give back 255.
    halve_plane(white.data(), 32, 16, 1, out.data(), 16);
    EXPECT_EQ(out, std::vector<uint8_t>(16, 255));
}

}  // namespace
}  // namespace tessivo
