#pragma once
// Whether a container's header alone tells the player all it needs, so that
// opening can skip FFmpeg's probe, which decodes a picture (35 to 40 ms of a
// 2160p video) before the player's own decoder starts on the same one.
#include "decoder/ffmpeg_support.h"

namespace tessivo {

// True for MP4/MOV and Matroska/WebM files whose every stream names its codec
// and, for pictures, their size and, for sound, its rate and channels. Other
// formats (MPEG-TS, AVI, raw streams) learn their streams only by reading on.
bool header_describes_streams(const AVFormatContext& format);

}  // namespace tessivo
