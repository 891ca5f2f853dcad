#pragma once
#include "app/idle_screen_state.h"
#include "common/clock.h"
#include "config/config.h"

namespace tessivo {

class LogoLoading;

// Every frame that is not Playing, before its screen: starts loading the logo
// once per reset (file, else the built-in one) on `loading`'s worker, takes a
// finished load up (its texture made here, on the frame's thread), and
// expires the notice. Until the new logo is ready the previous one stays.
// True while there is no logo at all yet and its load began less than a
// moment ago: the idle picture is then better held than shown without it.
bool prepare_logo(IdleScreenState& idle, const Config& config, Instant now, LogoLoading& loading);

// The Idle frame: logo on the dark panel (or plain black after a fade to
// black), the version in the corner and the fading notice band.
void draw_idle_screen(const IdleScreenState& idle, const Config& config, Instant now);

// The same over the attract loop's video, drawn before it: the logo only
// when `logo`, no panel of its own.
void draw_idle_over_video(const IdleScreenState& idle, const Config& config, Instant now, bool logo);

}  // namespace tessivo
