/*
 * Checks that pictures_for_renderer picks Bgra for the names of software renderers and Yuv for
 * everything else, including an empty name.
 */
#include <gtest/gtest.h>

#include "ui/renderer_pictures.h"

namespace tessivo {
namespace {

TEST(RendererPictures, SoftwareRenderersGetBgraAndGpusYuv) {
    struct Case {
        const char* renderer;
        PictureKind pictures;
    };
    // The Radeon name contains "LLVM 15.0.6" just as llvmpipe's does, yet must give Yuv, so "LLVM"
    // alone cannot decide.
    for (const Case& c :
         {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", PictureKind::Bgra}, Case{"softpipe", PictureKind::Bgra},
          Case{"Software Rasterizer", PictureKind::Bgra}, Case{"GDI Generic", PictureKind::Bgra},
          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", PictureKind::Yuv},
          Case{"AMD Radeon Vega 8 Graphics (raven, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", PictureKind::Yuv},
          Case{"NVIDIA GeForce GTX 1050/PCIe/SSE2", PictureKind::Yuv}, Case{"", PictureKind::Yuv}}) {
        EXPECT_EQ(pictures_for_renderer(c.renderer), c.pictures) << c.renderer;
    }
}

}  // namespace
}  // namespace tessivo
