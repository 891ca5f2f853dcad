#include "platform/evdev_tag_device.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "common/logging.h"
#include "os/os_error.h"

namespace tessivo {
namespace {

// A device that comes back is opened again within this time (and stop is
// noticed within the poll time).
constexpr auto REOPEN_EVERY = std::chrono::milliseconds(500);
constexpr int POLL_MS = 200;
// Stamps further than this from the time of reading are not on our clock.
constexpr auto PLAUSIBLE_AGE = std::chrono::seconds(60);

// Keys by their position, as the reader sends them, whatever the layout.
std::optional<std::pair<Key, const char*>> key_of(uint16_t code) {
    switch (code) {
        case KEY_1:
        case KEY_KP1: return std::pair{Key::Num1, "Num1"};
        case KEY_2:
        case KEY_KP2: return std::pair{Key::Num2, "Num2"};
        case KEY_3:
        case KEY_KP3: return std::pair{Key::Num3, "Num3"};
        case KEY_4:
        case KEY_KP4: return std::pair{Key::Num4, "Num4"};
        case KEY_5:
        case KEY_KP5: return std::pair{Key::Num5, "Num5"};
        case KEY_6:
        case KEY_KP6: return std::pair{Key::Num6, "Num6"};
        case KEY_7:
        case KEY_KP7: return std::pair{Key::Num7, "Num7"};
        case KEY_8:
        case KEY_KP8: return std::pair{Key::Num8, "Num8"};
        case KEY_9:
        case KEY_KP9: return std::pair{Key::Num9, "Num9"};
        case KEY_0:
        case KEY_KP0: return std::pair{Key::Num0, "Num0"};
        case KEY_ENTER:
        case KEY_KPENTER: return std::pair{Key::Enter, "Enter"};
        default: return std::nullopt;
    }
}

Instant instant_of(const timeval& stamp, Instant now) {
    const Instant at{std::chrono::duration_cast<SteadyClock::duration>(std::chrono::seconds(stamp.tv_sec) +
                                                                       std::chrono::microseconds(stamp.tv_usec))};
    const auto age = at > now ? at - now : now - at;
    return age > PLAUSIBLE_AGE ? now : at;
}

}  // namespace

Status grab_evdev(int fd) {
    if (::ioctl(fd, EVIOCGRAB, 1) != 0) return Error::make("Failed to grab tag reader device", last_os_error());
    return {};
}

KeyPresses key_presses_in_events(const char* data, size_t size, Instant now) {
    KeyPresses presses;
    for (size_t offset = 0; offset + sizeof(input_event) <= size; offset += sizeof(input_event)) {
        input_event event;
        std::memcpy(&event, data + offset, sizeof event);
        // 1 press, 2 auto-repeat (a press too), 0 release.
        if (event.type != EV_KEY || event.value == 0) continue;
        const auto key = key_of(event.code);
        if (!key) continue;
        presses.push_back(KeyPress{.key = key->first,
                                   .repeat = event.value == 2,
                                   .at = instant_of(event.time, now),
                                   .name = key->second,
                                   .reader_only = true});
    }
    return presses;
}

EvdevTagDevice::EvdevTagDevice(std::string path, GrabDevice grab)
    : path_(std::move(path)), grab_(std::move(grab)), thread_([this] { run(); }) {}

EvdevTagDevice::~EvdevTagDevice() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

KeyPresses EvdevTagDevice::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(keys_, {});
}

bool EvdevTagDevice::wait_or_stop(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, time, [this] { return stop_; });
}

void EvdevTagDevice::run() {
    bool missing_reported = false;
    do {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            // Once per absence: a reader left unplugged must not fill the log.
            if (!missing_reported)
                logs::core().warn("Failed to open tag reader device: {}: {}", path_, last_os_error());
            missing_reported = true;
            continue;
        }
        missing_reported = false;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode)) {
            // Stamps on the clock the tag reader measures gaps with.
            int clock_id = CLOCK_MONOTONIC;
            (void)::ioctl(fd, EVIOCSCLOCKID, &clock_id);
            if (grab_) {
                if (auto grabbed = grab_(fd); !grabbed)
                    logs::core().error("{}: {}: {}", grabbed.error().message, path_, grabbed.error().cause);
            }
        }
        logs::core().info("Tag reader device opened: {}", path_);
        read_until_lost(fd);
        ::close(fd);
    } while (!wait_or_stop(REOPEN_EVERY));
}

void EvdevTagDevice::read_until_lost(int fd) {
    std::vector<char> pending;  // a record can arrive in pieces from a pipe
    char chunk[64 * sizeof(input_event)];
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, POLL_MS);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) {
            logs::core().warn("Tag reader device lost: {}: {}", path_, got == 0 ? "end of input" : last_os_error());
            return;
        }
        pending.insert(pending.end(), chunk, chunk + got);
        const size_t whole = pending.size() - pending.size() % sizeof(input_event);
        KeyPresses presses = key_presses_in_events(pending.data(), whole, steady_now());
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
        if (presses.empty()) continue;
        std::lock_guard lock(mutex_);
        keys_.insert(keys_.end(), std::make_move_iterator(presses.begin()), std::make_move_iterator(presses.end()));
    }
}

std::unique_ptr<TagDevice> start_tag_device(const std::string& path) {
    return std::make_unique<EvdevTagDevice>(path, grab_evdev);
}

bool tag_devices_supported() { return true; }

}  // namespace tessivo
