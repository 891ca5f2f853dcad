#include "os/memory_tuning.h"

namespace tessivo {

// The Windows heap has no arenas or trim thresholds to set.
void tune_memory_allocator() {}

std::size_t return_surplus_memory(std::size_t) { return 0; }

}  // namespace tessivo
