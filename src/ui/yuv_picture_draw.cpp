#include "ui/yuv_picture_draw.h"

#include "common/logging.h"
#include "player/tone_map.h"
#include "player/yuv_to_rgb.h"
#include "ui/gl_draw_callback.h"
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

// The same planes and matrix, then an HDR picture tone-mapped to SDR as
// player/tone_map.h gives it: to light by its curve, into BT.709's colours,
// Hable's curve on the brightest channel, to an SDR signal, and clipped as
// an 8-bit video-range file holds it.
constexpr const char* kHdrFragmentShader = R"(#version 130
uniform sampler2D plane0;
uniform sampler2D plane1;
uniform sampler2D plane2;
uniform int nv12;
uniform float scale;
uniform mat3 to_rgb;
uniform vec3 offset;
uniform int hlg;           // the HLG curve, else PQ
uniform mat3 gamut;        // linear BT.2020 to BT.709
uniform float peak_scale;  // 1 / hable(peak)
in vec2 uv;
out vec4 colour;
vec3 pq_light(vec3 e) {
    vec3 p = pow(e, vec3(1.0 / 78.84375));
    return 100.0 * pow(max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), vec3(1.0 / 0.1593017578125));
}
vec3 hlg_light(vec3 e) {
    vec3 scene = mix(e * e / 3.0, (exp((e - 0.55991073) / 0.17883277) + 0.28466892) / 12.0, step(0.5, e));
    return 10.0 * pow(scene, vec3(1.2));
}
float hable(float x) {
    return (x * (x * 0.15 + 0.05) + 0.004) / (x * (x * 0.15 + 0.5) + 0.06) - 0.02 / 0.3;
}
void main() {
    vec3 yuv;
    yuv.x = texture(plane0, uv).r;
    if (nv12 == 1) yuv.yz = texture(plane1, uv).rg;
    else yuv.yz = vec2(texture(plane1, uv).r, texture(plane2, uv).r);
    vec3 e = clamp(to_rgb * (yuv * scale - offset), 0.0, 1.0);
    vec3 light = gamut * (hlg == 1 ? hlg_light(e) : pq_light(e));
    float top = max(max(light.r, light.g), max(light.b, 1e-6));
    light *= hable(top) * peak_scale / top;
    vec3 s = sign(light) * pow(abs(light), vec3(1.0 / 2.4));
    float y = clamp(dot(vec3(0.2126, 0.7152, 0.0722), s), -16.0 / 219.0, 239.0 / 219.0);
    float cb = clamp((s.b - y) / 1.8556, -128.0 / 224.0, 127.0 / 224.0);
    float cr = clamp((s.r - y) / 1.5748, -128.0 / 224.0, 127.0 / 224.0);
    float r = y + 1.5748 * cr;
    float b = y + 1.8556 * cb;
    colour = vec4(clamp(vec3(r, (y - 0.2126 * r - 0.0722 * b) / 0.7152, b), 0.0, 1.0), 1.0);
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

Status YuvPictureDraw::build(Program& into, const char* fragment_source) {
    const GlFunctions& f = gl();
    auto vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    if (!vertex) return vertex.error();
    auto fragment = compile(GL_FRAGMENT_SHADER, fragment_source);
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
    into.program = program;
    into.rect = f.GetUniformLocation(program, "rect");
    into.rotation = f.GetUniformLocation(program, "rotation");
    into.nv12 = f.GetUniformLocation(program, "nv12");
    into.scale = f.GetUniformLocation(program, "scale");
    into.matrix = f.GetUniformLocation(program, "to_rgb");
    into.offset = f.GetUniformLocation(program, "offset");
    into.hlg = f.GetUniformLocation(program, "hlg");
    into.gamut = f.GetUniformLocation(program, "gamut");
    into.peak_scale = f.GetUniformLocation(program, "peak_scale");
    f.UseProgram(program);
    f.Uniform1i(f.GetUniformLocation(program, "plane0"), 0);
    f.Uniform1i(f.GetUniformLocation(program, "plane1"), 1);
    f.Uniform1i(f.GetUniformLocation(program, "plane2"), 2);
    if (empty_vertices_ == 0) {
        GLuint vertices = 0;
        f.GenVertexArrays(1, &vertices);
        empty_vertices_ = vertices;
    }
    return {};
}

void YuvPictureDraw::add(ImDrawList* dl, const VideoTexture& texture, const Rect& dest) {
    texture_ = &texture;
    dest_ = dest;
    queue_gl_draw<YuvPictureDraw, &YuvPictureDraw::draw>(dl, this);
}

void YuvPictureDraw::draw() {
    if (!texture_ || texture_->empty() || texture_->layout() == PixelLayout::Bgra || failed_) return;
    const GlFunctions& f = gl();
    if (sdr_.program == 0) {
        if (auto built = build(sdr_, kFragmentShader); !built) {
            failed_ = true;
            logs::ui().error("Cannot build the shader that draws video pictures: {}", built.error().message);
            logs::log_cause(logs::ui(), built.error());
            return;
        }
    }
    const HdrSignal& hdr = texture_->hdr();
    if (hdr.hdr() && hdr_.program == 0 && !hdr_failed_) {
        if (auto built = build(hdr_, kHdrFragmentShader); !built) {
            hdr_failed_ = true;  // HDR pictures are drawn as if SDR
            logs::ui().error("Cannot build the shader that tone-maps HDR video: {}", built.error().message);
            logs::log_cause(logs::ui(), built.error());
        }
    }
    const Program& use = hdr.hdr() && hdr_.program != 0 ? hdr_ : sdr_;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) return;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const auto clip_x = [&](float x) { return 2.0f * x * scale.x / static_cast<float>(viewport[2]) - 1.0f; };
    const auto clip_y = [&](float y) { return 1.0f - 2.0f * y * scale.y / static_cast<float>(viewport[3]); };

    f.UseProgram(use.program);
    f.BindVertexArray(empty_vertices_);
    glDisable(GL_BLEND);         // the picture is opaque
    glDisable(GL_SCISSOR_TEST);  // the viewport cuts off what falls outside the window
    const int planes = texture_->layout() == PixelLayout::Nv12 ? 2 : 3;
    for (int i = 0; i < planes; ++i) {
        f.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, texture_->plane(i).texture);
    }
    const YuvToRgb conversion = yuv_to_rgb(texture_->yuv());
    f.Uniform4f(use.rect, clip_x(dest_.x), clip_y(dest_.y), clip_x(dest_.x + dest_.w), clip_y(dest_.y + dest_.h));
    f.Uniform1i(use.rotation, texture_->rotation() / 90);
    f.Uniform1i(use.nv12, texture_->layout() == PixelLayout::Nv12 ? 1 : 0);
    f.Uniform1f(use.scale, sample_scale(texture_->yuv()));
    f.UniformMatrix3fv(use.matrix, 1, GL_TRUE, conversion.matrix.data());
    f.Uniform3fv(use.offset, 1, conversion.offset.data());
    if (&use == &hdr_) {
        if (!(hdr == factors_signal_) || !have_factors_) {
            factors_ = tone_map_factors(hdr);
            factors_signal_ = hdr;
            have_factors_ = true;
        }
        f.Uniform1i(use.hlg, hdr.transfer == Transfer::Hlg ? 1 : 0);
        f.UniformMatrix3fv(use.gamut, 1, GL_TRUE, factors_.gamut.data());
        f.Uniform1f(use.peak_scale, factors_.peak_scale);
    }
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
    const GlFunctions& f = gl();
    for (Program* program : {&sdr_, &hdr_}) {
        if (program->program != 0) f.DeleteProgram(program->program);
        *program = Program{};
    }
    if (empty_vertices_ != 0) {
        const GLuint name = empty_vertices_;
        f.DeleteVertexArrays(1, &name);
    }
    empty_vertices_ = 0;
}

}  // namespace tessivo
