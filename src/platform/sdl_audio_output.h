#pragma once
// The program's audio device: SDL2's default playback device, 44.1 kHz
// stereo float, mixing whatever the playing video hands it.
#include <memory>

#include "player/audio_sink.h"

namespace tessivo {

// Null (after logging "Failed to initialize audio device: ...") when no
// device can be opened; videos then play without sound.
std::unique_ptr<AudioSink> open_sdl_audio_output();

}  // namespace tessivo
