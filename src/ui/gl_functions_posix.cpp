#define GL_GLEXT_PROTOTYPES 1
#include "ui/gl_functions.h"

namespace tessivo {

// Linked directly: nothing to look up.
void load_gl_functions(GlProcLookup) {}

const GlFunctions& gl() {
    static const GlFunctions functions = [] {
        GlFunctions linked;
#define TESSIVO_GL_LINKED(type, name) linked.name = gl##name;
        TESSIVO_GL_FUNCTIONS(TESSIVO_GL_LINKED)
#undef TESSIVO_GL_LINKED
        return linked;
    }();
    return functions;
}

}  // namespace tessivo
