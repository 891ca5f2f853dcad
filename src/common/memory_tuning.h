#pragma once

namespace tessivo {

// Keeps a kiosk that plays and stops videos for weeks from creeping up in
// resident memory: the allocator reuses what earlier videos freed. Call once,
// first thing in main(), before any thread starts.
void tune_memory_allocator();

// Gives the pages freed since the last call back to the system. Costs about
// 2 ms; call when a large user of memory (a video) has just been torn down.
void release_free_memory();

}  // namespace tessivo
