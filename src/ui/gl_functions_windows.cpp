/*
 * Keeps one table of GL entry points that stay null until load_gl_functions() fills them by name;
 * gl() returns that same table, so loading has to come before the first GL call through it.
 */
#include "ui/gl_functions.h"

namespace tessivo {
namespace {

GlFunctions loaded;

template <class F>
void fetch(F& slot, GlProcLookup lookup, const char* name) {
    slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(lookup(name)));
}

}  // namespace

void load_gl_functions(GlProcLookup lookup) {
#define TESSIVO_GL_FETCH(type, name) fetch(loaded.name, lookup, "gl" #name);
    TESSIVO_GL_FUNCTIONS(TESSIVO_GL_FETCH)
#undef TESSIVO_GL_FETCH
}

const GlFunctions& gl() { return loaded; }

}  // namespace tessivo
