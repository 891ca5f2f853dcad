#pragma once
// The per-frame work that needs no window: end of video, update outcome, keys
// and their actions. The window shell draws afterwards.
#include "app/kiosk_app.h"
#include "input/key.h"

namespace tessivo {

// The outcome of an open (Opening to Playing or Idle), then, in Playing, the
// end of video: fade timing, end behaviour, play-next.
void end_of_video_step(KioskApp& app);

// Returns true when the frame asks to quit (Ctrl+Q, or Escape while idle).
// `keys` are the frame's key presses in arrival order.
bool run_frame_logic(KioskApp& app, const KeyPresses& keys);

}  // namespace tessivo
