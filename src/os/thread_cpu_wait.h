#pragma once
// How long the calling thread has waited, ready to run, for a CPU that other
// programs held. Lets the kiosk tell its own stalls from a busy machine's.
#include <chrono>

namespace tessivo {

// Total since the thread started; zero where the system does not say.
std::chrono::nanoseconds thread_cpu_wait();

}  // namespace tessivo
