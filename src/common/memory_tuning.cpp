#include "common/memory_tuning.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessivo {

void tune_memory_allocator() {
#if defined(__GLIBC__)
    // A fixed threshold also stops the dynamic adjustment.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace tessivo
