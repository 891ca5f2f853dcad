#pragma once
// The program's audio device: SDL2's default playback device, or the first
// one whose name contains `device`, 44.1 kHz stereo float, mixing whatever the
// playing video hands it.
#include <memory>
#include <string>

#include "player/audio_sink.h"

namespace tessivo {

// When no device can be opened it logs "Failed to initialize audio device:
// ..." and returns an output that reports itself lost: videos play without
// sound until a reopen() succeeds.
// A `device` that no output's name contains is logged, and the default used
// until one appears.
std::unique_ptr<AudioSink> open_sdl_audio_output(const std::string& device = {});

}  // namespace tessivo
