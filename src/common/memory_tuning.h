#pragma once

namespace tessivo {

// Makes the allocator hand large blocks (picture buffers, packet and codec
// buffers) straight back to the system when they are freed. glibc otherwise
// raises its mmap threshold after the first large free and keeps later
// buffers in per-thread arenas, so a kiosk that plays and stops videos for
// weeks creeps up in resident memory. Call once, first thing in main().
void tune_memory_allocator();

}  // namespace tessivo
