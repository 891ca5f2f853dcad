#pragma once
// The framebuffer functions of GL 3. Linux's GL library exports them; Windows'
// opengl32.dll exports GL 1.1 only, so there they are fetched from the
// context once it exists.
#include <GL/gl.h>
#include <GL/glext.h>

namespace tessivo {

struct GlFramebufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC remove = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC texture_2d = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit = nullptr;
};

using GlProcLookup = void* (*)(const char* name);

// Call once a GL context is current (the window shell does).
void load_gl_framebuffer_functions(GlProcLookup lookup);
const GlFramebufferFunctions& gl_framebuffer();

}  // namespace tessivo
