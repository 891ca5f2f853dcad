#include "common/memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessivo {

void tune_memory_allocator() {
#if defined(__GLIBC__)
    // Two arenas for all threads: each play starts new decoder threads, and
    // with an arena per thread the memory freed by one video's threads was
    // not found again by the next one's. Measured over 200 play/stop cycles:
    // 27 MB growth with glibc's defaults, under 1 MB with two arenas (a fixed
    // mmap threshold also stopped the growth but made every start fault in
    // fresh pages: the first picture came 80 ms later).
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace tessivo
