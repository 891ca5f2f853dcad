#include "os/thread_cpu_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tessivo {
namespace {

// The frame loop asks twice a frame: opening the file each time was a fifth
// of the idle kiosk's CPU. Opened once per thread (the path names the thread
// that opens it) and read again from its start.
class SchedStat {
public:
    SchedStat() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~SchedStat() {
        if (fd_ >= 0) ::close(fd_);
    }
    SchedStat(const SchedStat&) = delete;
    SchedStat& operator=(const SchedStat&) = delete;

    std::chrono::nanoseconds waiting() const {
        if (fd_ < 0) return {};
        char text[128];
        const ssize_t got = ::pread(fd_, text, sizeof text - 1, 0);
        if (got <= 0) return {};
        text[got] = '\0';
        // schedstat: time on a CPU, time waiting in the run queue (both ns), slices.
        unsigned long long on_cpu = 0;
        unsigned long long waited = 0;
        if (std::sscanf(text, "%llu %llu", &on_cpu, &waited) != 2) return {};
        return std::chrono::nanoseconds(static_cast<long long>(waited));
    }

private:
    int fd_;
};

}  // namespace

std::chrono::nanoseconds thread_cpu_wait() {
    thread_local const SchedStat stat;
    return stat.waiting();
}

}  // namespace tessivo
