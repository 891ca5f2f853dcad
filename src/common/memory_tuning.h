#pragma once
#include <cstddef>

namespace tessivo {

// Keeps a kiosk that plays and stops videos for weeks from creeping up in
// resident memory: the allocator reuses what earlier videos freed. Call once,
// first thing in main(), before any thread starts.
void tune_memory_allocator();

// Free heap kept for the next video. A 4096x4096 video leaves about 135 MiB.
inline constexpr std::size_t kKeptFreeHeapBytes = std::size_t{128} << 20;

// After a video was disposed of: gives free heap back to the system when more
// than `keep_bytes` of it lies idle (a very large video took it), so one such
// video does not leave the kiosk hundreds of MB larger until it exits.
// Returns the free heap found, in bytes.
std::size_t return_surplus_memory(std::size_t keep_bytes = kKeptFreeHeapBytes);

}  // namespace tessivo
