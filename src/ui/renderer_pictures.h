#pragma once
// Which pictures suit the GL renderer. A GPU converts and scales YUV planes
// for almost nothing, and they are a third of the size of BGRA. Mesa's
// software renderers shade every pixel on the CPU: there, converting on the
// decoder thread and copying the BGRA picture costs far less (1080p30 on two
// cores: 38% of a core against 187% with the planes shaded).
#include <string_view>

#include "player/video_frame.h"

namespace tessivo {

// `renderer`: the GL_RENDERER string.
PictureKind pictures_for_renderer(std::string_view renderer);

}  // namespace tessivo
