#include "os/thread_cpu_wait.h"

#include <cstdio>

namespace tessivo {

std::chrono::nanoseconds thread_cpu_wait() {
    // schedstat: time on a CPU, time waiting in the run queue (both ns), slices.
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file) return {};
    unsigned long long on_cpu = 0;
    unsigned long long waiting = 0;
    const int read = std::fscanf(file, "%llu %llu", &on_cpu, &waiting);
    std::fclose(file);
    return read == 2 ? std::chrono::nanoseconds(static_cast<long long>(waiting)) : std::chrono::nanoseconds{};
}

}  // namespace tessivo
