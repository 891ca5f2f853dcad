#pragma once

namespace tessivo {

// Keeps a kiosk that plays and stops videos for weeks from creeping up in
// resident memory: the allocator reuses what earlier videos freed. Call once,
// first thing in main(), before any thread starts.
void tune_memory_allocator();

}  // namespace tessivo
