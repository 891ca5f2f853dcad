#include "os/memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessivo {

void tune_memory_allocator() {
#if defined(__GLIBC__)
    // Every play starts new decoder threads and allocates tens of MB of
    // pictures; what one video frees must be what the next one gets back,
    // already in memory:
    // - One arena for all threads. With an arena per thread (glibc's default)
    //   the next video's threads did not find what the last one's had freed:
    //   27 MB growth over 200 play/stop cycles.
    // - Pictures (up to 32 MB) come from the heap rather than from their own
    //   mappings, and the heap's free top is kept. Returned memory costs the
    //   next video its page faults: its first picture came about 100 ms later.
    //   glibc's adaptive thresholds returned some videos' memory and not
    //   others', so 500 play/stop cycles ended anywhere from 12 MB below to
    //   35 MB above where the first left off; with these, 5 MB above, run
    //   after run. The kiosk keeps the largest video's working set meanwhile.
    // NOLINTBEGIN(concurrency-mt-unsafe): runs before any thread starts
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // NOLINTEND(concurrency-mt-unsafe)
#endif
}

std::size_t return_surplus_memory(std::size_t keep_bytes) {
#if defined(__GLIBC__)
    const std::size_t free_bytes = mallinfo2().fordblks;
    // Trimming also drops the pages the next video would have reused, which
    // costs its first picture about 100 ms: only worth it for a surplus.
    if (free_bytes > keep_bytes) malloc_trim(0);
    return free_bytes;
#else
    (void)keep_bytes;
    return 0;
#endif
}

}  // namespace tessivo
