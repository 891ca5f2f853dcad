// The tag reader's own device, stood in for by a FIFO that the test writes
// `struct input_event` records into (no /dev/uinput here).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "common/logging.h"
#include "input/tag_reader.h"
#include "platform/evdev_tag_device.h"

namespace tessivo {
namespace {

using namespace std::chrono_literals;

// A key press and its release, stamped `at` on the monotonic clock, then the
// report separator a real device sends.
void add_key(std::vector<input_event>& out, uint16_t code, Instant at) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    timeval stamp{static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
    out.push_back({stamp, EV_MSC, MSC_SCAN, 0x70000 + code});
    out.push_back({stamp, EV_KEY, code, 1});
    out.push_back({stamp, EV_SYN, SYN_REPORT, 0});
    out.push_back({stamp, EV_KEY, code, 0});
    out.push_back({stamp, EV_SYN, SYN_REPORT, 0});
}

constexpr uint16_t ROW[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
constexpr uint16_t PAD[] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};

// `tag` typed 8 ms a key from `start`, with `stall_after` digits followed by a
// longer pause; Enter on the keypad when `keypad`.
std::vector<input_event> typed(const std::string& tag, Instant start, bool keypad = false, size_t stall_after = 99,
                               std::chrono::milliseconds stall = 0ms) {
    std::vector<input_event> out;
    Instant at = start;
    for (size_t i = 0; i < tag.size(); ++i) {
        add_key(out, (keypad ? PAD : ROW)[tag[i] - '0'], at);
        at += 8ms;
        if (i + 1 == stall_after) at += stall;
    }
    add_key(out, keypad ? KEY_KPENTER : KEY_ENTER, at);
    return out;
}

std::vector<std::string> tags_of(const KeyPresses& presses) {
    TagReader reader(50, false);
    std::vector<std::string> tags;
    for (const KeyPress& p : presses) {
        EXPECT_TRUE(p.reader_only);
        for (const TagEvent& e : reader.on_key(p.key, p.ctrl, p.shift, p.at))
            if (const auto* tag = std::get_if<TagEvent::Tag>(&e.v)) tags.push_back(tag->id);
    }
    return tags;
}

TEST(EvdevEvents, ReaderBurstsBecomeTagsThroughTheTagReader) {
    const Instant now = steady_now();
    struct Case {
        const char* what;
        std::vector<input_event> events;
        std::vector<std::string> tags;
    } cases[] = {
        {"top row at reader speed", typed("0004567890", now), {"0004567890"}},
        {"keypad digits and keypad Enter", typed("1234567890", now, true), {"1234567890"}},
        {"a burst stalled 200 ms after five digits", typed("1234567890", now, false, 5, 200ms), {}},
        // A device that keeps wall-clock stamps: read as just now, still a tag.
        {"stamps far from our clock", typed("5555555555", now + 24h), {"5555555555"}},
    };
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const char*>(c.events.data());
        EXPECT_EQ(tags_of(key_presses_in_events(data, c.events.size() * sizeof(input_event), now)), c.tags) << c.what;
    }
}

class FifoDevice : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("tessivo-evdev-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "event-kbd").string();
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Plugs the "device" in (blocks until the kiosk has it open), writes, unplugs.
    void plug_in_and_type(const std::vector<input_event>& events, size_t split_at = 0) {
        const int fd = ::open(path_.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const auto* data = reinterpret_cast<const char*>(events.data());
        const size_t size = events.size() * sizeof(input_event);
        // Optionally in two writes that cut a record in half.
        const size_t first = split_at ? split_at * sizeof(input_event) + 5 : size;
        ASSERT_EQ(::write(fd, data, first), static_cast<ssize_t>(first));
        if (first < size) { ASSERT_EQ(::write(fd, data + first, size - first), static_cast<ssize_t>(size - first)); }
        ::close(fd);
    }

    static KeyPresses take_until(TagDevice& device, size_t count) {
        KeyPresses all;
        const Instant deadline = steady_now() + 30s;
        while (all.size() < count && steady_now() < deadline) {
            for (KeyPress& p : device.take()) all.push_back(std::move(p));
            std::this_thread::sleep_for(10ms);
        }
        return all;
    }

    std::filesystem::path dir_;
    std::string path_;
};

// Lines the device logs, while the test runs.
class DeviceLog {
public:
    DeviceLog() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
        logs::init();
        sink_->set_pattern("%v");
        logs::core().sinks().push_back(sink_);
    }
    ~DeviceLog() { std::erase(logs::core().sinks(), sink_); }
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const std::string& line : sink_->last_formatted()) n += line.find(part) != std::string::npos;
        return n;
    }
    bool wait_for(const std::string& part, size_t n) const {
        const Instant deadline = steady_now() + 30s;
        while (count(part) < n && steady_now() < deadline) std::this_thread::sleep_for(10ms);
        return count(part) >= n;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

TEST_F(FifoDevice, ReadsTagsAndReopensADeviceThatCameBack) {
    DeviceLog log;
    std::atomic<int> grabs = 0;
    EvdevTagDevice device(path_, [&](int) {
        ++grabs;
        return Status{};
    });
    plug_in_and_type(typed("0000000042", steady_now()), 17);
    EXPECT_EQ(tags_of(take_until(device, 11)), std::vector<std::string>{"0000000042"});

    // Unplugged when the writer closed, then opened again.
    ASSERT_TRUE(log.wait_for("Tag reader device lost: " + path_ + ": end of input", 1));
    ASSERT_TRUE(log.wait_for("Tag reader device opened: " + path_, 2));
    plug_in_and_type(typed("0000000043", steady_now(), true));
    EXPECT_EQ(tags_of(take_until(device, 11)), std::vector<std::string>{"0000000043"});
    EXPECT_EQ(grabs, 0) << "only a real device is grabbed";
}

TEST(EvdevDevice, GrabsACharacterDevice) {
    std::atomic<int> grabs = 0;
    {
        // /dev/null is a character device that is at its end at once: opened,
        // grabbed, lost, opened again.
        EvdevTagDevice device("/dev/null", [&](int fd) {
            EXPECT_GE(fd, 0);
            ++grabs;
            return Status{};
        });
        const Instant deadline = steady_now() + 30s;
        while (grabs < 2 && steady_now() < deadline) std::this_thread::sleep_for(10ms);
    }
    EXPECT_GE(grabs, 2);
}

}  // namespace
}  // namespace tessivo
