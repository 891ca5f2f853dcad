#include "os/thread_priority.h"

#include <windows.h>

namespace tessivo {

void lower_to_idle_priority() {
    // Background mode also lowers the thread's disk and memory priority.
    if (!SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN))
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

}  // namespace tessivo
