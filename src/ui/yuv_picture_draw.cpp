/*
 * Draws a YUV picture as a single quad, with a shader that samples the planes and converts them to
 * RGB. add() only notes the texture and rectangle and queues a callback; the GL work happens in
 * draw() when ImGui renders the list, so this object and the texture must live until then. There
 * is one slot for both, so a second add() before rendering replaces the first picture. The first
 * draw builds the shader, and a failure is kept in failed_, which the owner reads to ask for BGRA
 * pictures instead. warm_up() calls draw() directly, without a draw list.
 */
#include "ui/yuv_picture_draw.h"

#include "common/logging.h"
#include "player/yuv_to_rgb.h"
#include "ui/gl_functions.h"

namespace tessivo {
namespace {

// GLSL 1.30, as the GUI's own shader: every GL 3.0 context takes it.
constexpr const char* kVertexShader = R"(#version 130
uniform vec4 rect;     // left, top, right, bottom in clip space
uniform int rotation;  // quarter turns clockwise that make the picture upright
out vec2 uv;
void main() {
    // The four corners from the vertex ids alone: no vertex data to upload.
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(mix(rect.x, rect.z, corner.x), mix(rect.y, rect.w, corner.y), 0.0, 1.0);
    if (rotation == 1) uv = vec2(corner.y, 1.0 - corner.x);
    else if (rotation == 2) uv = vec2(1.0 - corner.x, 1.0 - corner.y);
    else if (rotation == 3) uv = vec2(1.0 - corner.y, corner.x);
    else uv = corner;
}
)";

// All planes are sampled at the same uv, so the textures' own linear filter stretches the smaller
// chroma planes to the picture. The scale has to come before the offset, which is a fraction of
// the largest code too. The clamp catches YUV values that have no RGB counterpart.
constexpr const char* kFragmentShader = R"(#version 130
uniform sampler2D plane0;
uniform sampler2D plane1;
uniform sampler2D plane2;
uniform int nv12;      // U and V interleaved in plane1
uniform float scale;   // a texture value to a fraction of the largest code
uniform mat3 to_rgb;
uniform vec3 offset;
in vec2 uv;
out vec4 colour;
void main() {
    vec3 yuv;
    yuv.x = texture(plane0, uv).r;
    if (nv12 == 1) yuv.yz = texture(plane1, uv).rg;
    else yuv.yz = vec2(texture(plane1, uv).r, texture(plane2, uv).r);
    colour = vec4(clamp(to_rgb * (yuv * scale - offset), 0.0, 1.0), 1.0);
}
)";

// The caller owns the shader returned. On failure the log is read before the shader is deleted, as
// it goes with it, and is cut at 1023 characters.
Result<GLuint> compile(GLenum kind, const char* source) {
    const GlFunctions& f = gl();
    const GLuint shader = f.CreateShader(kind);
    f.ShaderSource(shader, 1, &source, nullptr);
    f.CompileShader(shader);
    GLint ok = 0;
    f.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char text[1024] = {};
    f.GetShaderInfoLog(shader, sizeof text, nullptr, text);
    f.DeleteShader(shader);
    return Error::make(kind == GL_VERTEX_SHADER ? "Vertex shader" : "Fragment shader", text);
}

// A texture value to a fraction of the sample's largest code: 8-bit samples
// read as code / 255 already; 16-bit words read as word / 65535.
float sample_scale(const YuvFormat& yuv) {
    if (yuv.sample_bytes != 2) return 1.0f;
    // Ten bits with shift 0 have 1023 as largest code, a scale of about 64.06; with shift 6 it is
    // 65472, a scale of about 1.001. Either way the largest code becomes 1.0.
    const double largest = static_cast<double>(((1 << yuv.bits) - 1) << yuv.shift);
    return static_cast<float>(65535.0 / largest);
}

}  // namespace

YuvPictureDraw::~YuvPictureDraw() { release(); }

// The members are set only once linking has succeeded, so a failure leaves program_ at 0 and no
// shader or program behind.
Status YuvPictureDraw::build() {
    const GlFunctions& f = gl();
    auto vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    if (!vertex) return vertex.error();
    auto fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!fragment) {
        f.DeleteShader(vertex.value());
        return fragment.error();
    }
    const GLuint program = f.CreateProgram();
    f.AttachShader(program, vertex.value());
    f.AttachShader(program, fragment.value());
    f.LinkProgram(program);
    f.DeleteShader(vertex.value());  // freed with the program
    f.DeleteShader(fragment.value());
    GLint linked = 0;
    f.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char text[1024] = {};
        f.GetProgramInfoLog(program, sizeof text, nullptr, text);
        f.DeleteProgram(program);
        return Error::make("Linking", text);
    }
    program_ = program;
    uniform_rect_ = f.GetUniformLocation(program, "rect");
    uniform_rotation_ = f.GetUniformLocation(program, "rotation");
    uniform_nv12_ = f.GetUniformLocation(program, "nv12");
    uniform_scale_ = f.GetUniformLocation(program, "scale");
    uniform_matrix_ = f.GetUniformLocation(program, "to_rgb");
    uniform_offset_ = f.GetUniformLocation(program, "offset");
    // Sampler uniforms are set on the program in use, so it must be made current first. The units
    // stay 0 to 2 for the program's life, so draw() need not set them again.
    f.UseProgram(program);
    f.Uniform1i(f.GetUniformLocation(program, "plane0"), 0);
    f.Uniform1i(f.GetUniformLocation(program, "plane1"), 1);
    f.Uniform1i(f.GetUniformLocation(program, "plane2"), 2);
    GLuint vertices = 0;
    // A core profile context refuses to draw without a vertex array bound, even when no attribute
    // is read.
    f.GenVertexArrays(1, &vertices);
    empty_vertices_ = vertices;
    return {};
}

void YuvPictureDraw::add(ImDrawList* dl, const VideoTexture& texture, const Rect& dest) {
    texture_ = &texture;
    dest_ = dest;
    dl->AddCallback(&YuvPictureDraw::run, this);
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);  // the backend restores its own state
}

void YuvPictureDraw::run(const ImDrawList*, const ImDrawCmd* cmd) {
    static_cast<YuvPictureDraw*>(cmd->UserCallbackData)->draw();
}

void YuvPictureDraw::draw() {
    // Checked at render time because the texture may have lost its picture or changed layout since
    // add().
    if (!texture_ || texture_->empty() || texture_->layout() == PixelLayout::Bgra || failed_) return;
    const GlFunctions& f = gl();
    if (program_ == 0) {
        if (auto built = build(); !built) {
            // Stays set for the life of this object, even through release(), so the build is not
            // tried again on each frame.
            failed_ = true;
            logs::ui().error("Cannot build the shader that draws video pictures: {}", built.error().message);
            logs::log_cause(logs::ui(), built.error());
            return;
        }
    }
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // An empty viewport would make the conversions below divide by zero.
    if (viewport[2] <= 0 || viewport[3] <= 0) return;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    // Window coordinates become framebuffer pixels, then clip space from -1 to 1. In a 1920 x 1080
    // viewport at scale 1, x 0, 960 and 1920 give -1, 0 and 1. The y axis is turned over, since
    // window rows run downwards: y 0 gives 1 and y 1080 gives -1.
    const auto clip_x = [&](float x) { return 2.0f * x * scale.x / static_cast<float>(viewport[2]) - 1.0f; };
    const auto clip_y = [&](float y) { return 1.0f - 2.0f * y * scale.y / static_cast<float>(viewport[3]); };

    f.UseProgram(program_);
    f.BindVertexArray(empty_vertices_);
    glDisable(GL_BLEND);         // the picture is opaque
    glDisable(GL_SCISSOR_TEST);  // the viewport cuts off what falls outside the window
    // Plane i goes to texture unit i, as build() told the samplers. With NV12 the shader does not
    // read plane2, so unit 2 is left alone.
    const int planes = texture_->layout() == PixelLayout::Nv12 ? 2 : 3;
    for (int i = 0; i < planes; ++i) {
        f.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, texture_->plane(i).texture);
    }
    const YuvToRgb conversion = yuv_to_rgb(texture_->yuv());
    f.Uniform4f(uniform_rect_, clip_x(dest_.x), clip_y(dest_.y), clip_x(dest_.x + dest_.w), clip_y(dest_.y + dest_.h));
    // The shader counts quarter turns: 270 degrees becomes 3.
    f.Uniform1i(uniform_rotation_, texture_->rotation() / 90);
    f.Uniform1i(uniform_nv12_, texture_->layout() == PixelLayout::Nv12 ? 1 : 0);
    f.Uniform1f(uniform_scale_, sample_scale(texture_->yuv()));
    // GL_TRUE because the matrix is stored row by row, while GL keeps it by columns.
    f.UniformMatrix3fv(uniform_matrix_, 1, GL_TRUE, conversion.matrix.data());
    f.Uniform3fv(uniform_offset_, 1, conversion.offset.data());
    // Vertex ids 0 to 3 give the corners left top, right top, left bottom and right bottom, which
    // a strip joins into two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (int i = planes - 1; i >= 0; --i) {
        f.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The GUI's renderer sets its texture unit once per frame, not per command.
    f.ActiveTexture(GL_TEXTURE0);
}

void YuvPictureDraw::warm_up(const VideoTexture& texture) {
    // No reset callback follows a direct draw, so the program and vertex array in use are saved
    // here and put back afterwards.
    GLint program = 0, vertices = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertices);
    texture_ = &texture;
    dest_ = Rect{0, 0, static_cast<float>(texture.plane(0).width), static_cast<float>(texture.plane(0).height)};
    draw();
    // Drops the pointer to the caller's texture; draw() does nothing until add() sets another.
    texture_ = nullptr;
    gl().UseProgram(static_cast<GLuint>(program));
    gl().BindVertexArray(static_cast<GLuint>(vertices));
}

void YuvPictureDraw::release() {
    // Needs the GL context, also when called from the destructor. With program_ back at 0 the next
    // draw() builds again, which also refreshes the uniform locations left as they are here.
    const GlFunctions& f = gl();
    if (program_ != 0) f.DeleteProgram(program_);
    if (empty_vertices_ != 0) {
        const GLuint name = empty_vertices_;
        f.DeleteVertexArrays(1, &name);
    }
    program_ = 0;
    empty_vertices_ = 0;
}

}  // namespace tessivo
