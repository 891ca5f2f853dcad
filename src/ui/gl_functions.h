#pragma once
// The GL functions beyond 1.1 that the screens call themselves: framebuffer
// blits and the shader that draws YUV pictures. Linux's GL library exports
// them; Windows' opengl32.dll exports GL 1.1 only, so there they are fetched
// from the context once it exists.
#include <GL/gl.h>
#include <GL/glext.h>

namespace tessivo {

#define TESSIVO_GL_FUNCTIONS(X)                            \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)     \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D) \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)               \
    X(PFNGLCREATESHADERPROC, CreateShader)                 \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                 \
    X(PFNGLCOMPILESHADERPROC, CompileShader)               \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                   \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)         \
    X(PFNGLDELETESHADERPROC, DeleteShader)                 \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)               \
    X(PFNGLATTACHSHADERPROC, AttachShader)                 \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                   \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                 \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)               \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                     \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)     \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                       \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                       \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                     \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                       \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)         \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)           \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)           \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)

struct GlFunctions {
#define TESSIVO_GL_SLOT(type, name) type name = nullptr;
    TESSIVO_GL_FUNCTIONS(TESSIVO_GL_SLOT)
#undef TESSIVO_GL_SLOT
};

using GlProcLookup = void* (*)(const char* name);

// Call once a GL context is current (the window shell does).
void load_gl_functions(GlProcLookup lookup);
const GlFunctions& gl();

}  // namespace tessivo
