#include "os/thread_cpu_wait.h"

namespace tessivo {

// Windows keeps no per-thread run-queue time that a program may read.
std::chrono::nanoseconds thread_cpu_wait() { return {}; }

}  // namespace tessivo
