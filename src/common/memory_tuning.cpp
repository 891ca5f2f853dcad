#include "common/memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessivo {

void tune_memory_allocator() {
#if defined(__GLIBC__)
    // One arena for all threads: each play starts new decoder threads, and
    // with an arena per thread the memory freed by one video's threads was
    // not found again by the next one's (27 MB growth over 200 play/stop
    // cycles with glibc's defaults). One rather than two because only the
    // main arena's free top is returned by release_free_memory(); with two,
    // 500 cycles still ended anywhere from 12 MB below to 21 MB above where
    // the first left off. A fixed mmap threshold also stopped the growth but
    // made every start fault in fresh pages: the first picture came 80 ms later.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tessivo
