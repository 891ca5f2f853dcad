#pragma once
#include "app/idle_screen_state.h"
#include "common/clock.h"
#include "config/config.h"

namespace tessivo {

// Every frame that is not Playing, before its screen: loads the logo once
// per reset (file, else the built-in one) and expires the notice.
void prepare_logo(IdleScreenState& idle, const Config& config, Instant now);

// The Idle frame: logo on the dark panel (or plain black after a fade to
// black), the version in the corner and the fading notice band.
void draw_idle_screen(const IdleScreenState& idle, const Config& config, Instant now);

}  // namespace tessivo
