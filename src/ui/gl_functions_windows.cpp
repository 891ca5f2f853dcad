#include "ui/gl_framebuffer.h"

namespace tessivo {
namespace {

GlFramebufferFunctions loaded;

template <class F>
void fetch(F& slot, GlProcLookup lookup, const char* name) {
    slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(lookup(name)));
}

}  // namespace

void load_gl_framebuffer_functions(GlProcLookup lookup) {
    fetch(loaded.gen, lookup, "glGenFramebuffers");
    fetch(loaded.remove, lookup, "glDeleteFramebuffers");
    fetch(loaded.bind, lookup, "glBindFramebuffer");
    fetch(loaded.texture_2d, lookup, "glFramebufferTexture2D");
    fetch(loaded.blit, lookup, "glBlitFramebuffer");
}

const GlFramebufferFunctions& gl_framebuffer() { return loaded; }

}  // namespace tessivo
