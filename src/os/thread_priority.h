#pragma once
// Background work that must never take a core from the frame loop or the
// decoders: the calling thread runs only when nothing else wants the CPU.
namespace tessivo {

// Lowers the calling thread to idle priority; failing that, leaves it as it is.
void lower_to_idle_priority();

}  // namespace tessivo
