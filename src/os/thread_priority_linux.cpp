#include "os/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessivo {

void lower_to_idle_priority() {
    // SCHED_IDLE runs the thread only on an otherwise idle core; the nice
    // value is what a kernel without it (or a container refusing it) still honours.
    sched_param none{};
    sched_setscheduler(0, SCHED_IDLE, &none);  // 0: this thread
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

}  // namespace tessivo
