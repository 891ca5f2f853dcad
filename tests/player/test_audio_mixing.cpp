// The device callback must never allocate: a counting operator new watches
// the fake device's thread while it runs the mixer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "player_test_support.h"

namespace {
std::atomic<long> allocations_in_callback{0};
}

// Sanitizer builds keep their own allocator, so only plain builds count.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCountingAllocations = false;
#else
constexpr bool kCountingAllocations = true;

// GCC cannot see that this operator new and delete pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (tessivo::test::in_audio_callback) allocations_in_callback.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace tessivo {
namespace {

TEST(AudioMixing, SoundReachesTheDeviceWithoutAllocatingThroughEndAndLoop) {
    auto owned = std::make_unique<test::FakeAudioSink>();
    auto& sink = *owned;
    VideoPlayer player(std::move(owned), open_player_view);
    ASSERT_TRUE(test::play_now(player, test::media("vp9_opus.webm")).ok());
    auto seen = test::drive(*player.view(), [](const test::Playback& p, ViewState s) {
        return p.ends_seen == 1 && s == ViewState::Playing && p.frames.size() > 60;
    });
    ASSERT_FALSE(seen.timed_out);
    player.stop();
    EXPECT_GT(sink.callbacks.load(), 50);
    EXPECT_GT(sink.loud_samples.load(), 44100);  // about a second of the tone at least
    if (kCountingAllocations) { EXPECT_EQ(allocations_in_callback.load(), 0); }
}

}  // namespace
}  // namespace tessivo
