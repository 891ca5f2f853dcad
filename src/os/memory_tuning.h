#pragma once
#include <cstddef>

namespace tessivo {

// Keeps a kiosk that plays and stops videos for weeks from creeping up in
// resident memory: the allocator reuses what earlier videos freed. Call once,
// first thing in main(), before any thread starts.
void tune_memory_allocator();

// Free heap kept for the next video. A 2160p video leaves about 141 MiB and a
// 4096x4096 one about 143 MiB; returning that made each 2160p video's first
// picture come 300 ms later, its pages faulted in again. 10-bit pictures of
// the largest size leave more, and that is given back.
inline constexpr std::size_t kKeptFreeHeapBytes = std::size_t{256} << 20;

// After a video was disposed of: gives free heap back to the system when more
// than `keep_bytes` of it lies idle (a very large video took it), so one such
// video does not leave the kiosk hundreds of MB larger until it exits.
// Returns the free heap found, in bytes.
std::size_t return_surplus_memory(std::size_t keep_bytes = kKeptFreeHeapBytes);

}  // namespace tessivo
