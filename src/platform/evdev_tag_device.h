#pragma once
// The tag reader as a Linux evdev device (/dev/input/...), grabbed so that its
// key presses go to the kiosk alone.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "platform/tag_device.h"

namespace tessivo {

// Takes the device for this process alone; called on character devices only.
using GrabDevice = std::function<Status(int fd)>;
Status grab_evdev(int fd);

// Digit and Enter presses in a stream of `struct input_event` records, with
// their own time stamps (CLOCK_MONOTONIC; a stamp far from `now`, from a
// device that kept the wall clock, counts as `now`).
KeyPresses key_presses_in_events(const char* data, size_t size, Instant now);

class EvdevTagDevice final : public TagDevice {
public:
    EvdevTagDevice(std::string path, GrabDevice grab);
    ~EvdevTagDevice() override;
    KeyPresses take() override;

private:
    void run();
    void read_until_lost(int fd);
    bool wait_or_stop(std::chrono::milliseconds time);

    const std::string path_;
    const GrabDevice grab_;
    std::mutex mutex_;  // guards keys_ and stop_
    std::condition_variable wake_;
    KeyPresses keys_;
    bool stop_ = false;
    std::thread thread_;  // last: started when everything else exists
};

}  // namespace tessivo
