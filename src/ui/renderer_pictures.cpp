#include "ui/renderer_pictures.h"

namespace tessivo {

PictureKind pictures_for_renderer(std::string_view renderer) {
    // Mesa's llvmpipe, softpipe and swrast; Windows' own GDI renderer.
    for (const std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"}) {
        if (renderer.find(software) != std::string_view::npos) return PictureKind::Bgra;
    }
    return PictureKind::Yuv;
}

}  // namespace tessivo
