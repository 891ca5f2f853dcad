#define GL_GLEXT_PROTOTYPES 1
#include "ui/gl_framebuffer.h"

namespace tessivo {

// Linked directly: nothing to look up.
void load_gl_framebuffer_functions(GlProcLookup) {}

const GlFramebufferFunctions& gl_framebuffer() {
    static const GlFramebufferFunctions functions{glGenFramebuffers, glDeleteFramebuffers, glBindFramebuffer,
                                                  glFramebufferTexture2D, glBlitFramebuffer};
    return functions;
}

}  // namespace tessivo
