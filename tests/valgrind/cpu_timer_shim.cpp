// Preloaded into the tests that run under valgrind, and only there. Debian's
// libavcodec links libjxl, whose libhwy asks the processor for its timer
// resolution in a static initializer, before main, with RDTSCP. On a virtual
// machine that hides RDTSCP, valgrind (which only runs the instructions the
// processor reports) stops the program there. The measurement only serves
// libhwy's benchmarking code, which nothing here calls: this gives a fixed
// answer without the instruction.
#include <cstdint>

namespace hwy::platform {

// Ticks of the processor's timestamp counter between two readings.
__attribute__((visibility("default"))) uint64_t TimerResolution() { return 32; }

}  // namespace hwy::platform
