#include "ui/texture_blit.h"

#include <cmath>

#include "ui/gl_draw_callback.h"
#include "ui/gl_functions.h"

namespace tessivo {

// Deleting the framebuffer needs the GL context, so the object must go before the context does.
TextureBlit::~TextureBlit() { release(); }

void TextureBlit::add(ImDrawList* dl, uint32_t texture, int tex_w, int tex_h, const Rect& dest) {
    texture_ = texture;
    tex_w_ = tex_w;
    tex_h_ = tex_h;
    dest_ = dest;
    queue_gl_draw<TextureBlit, &TextureBlit::blit>(dl, this);
}

void TextureBlit::blit() {
    if (texture_ == 0 || tex_w_ <= 0 || tex_h_ <= 0) return;
    if (framebuffer_ == 0) {
        GLuint created = 0;
        gl().GenFramebuffers(1, &created);
        framebuffer_ = created;
    }
    GLint previous_read = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous_read);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);

    gl().BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl().FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glDisable(GL_SCISSOR_TEST);  // the blit is clipped to the window anyway

    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    // The edges are rounded, not the width: x 10.5 and w 100 at scale 1.5 give 16 to 166.
    const auto x0 = static_cast<GLint>(std::lround(dest_.x * scale.x));
    const auto x1 = static_cast<GLint>(std::lround((dest_.x + dest_.w) * scale.x));
    const auto top = static_cast<GLint>(std::lround(dest_.y * scale.y));
    const auto bottom = static_cast<GLint>(std::lround((dest_.y + dest_.h) * scale.y));
    const GLint height = viewport[3];
    // The texture's first row is the picture's top; the framebuffer counts
    // rows from the bottom, so the blit turns it over.
    const bool own_size = x1 - x0 == tex_w_ && bottom - top == tex_h_;
    // With height 1080, top 100 and bottom 400, the target runs from y 980 down to 680.
    gl().BlitFramebuffer(0, 0, tex_w_, tex_h_, x0, height - top, x1, height - bottom, GL_COLOR_BUFFER_BIT,
                         own_size ? GL_NEAREST : GL_LINEAR);
    gl().BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous_read));
}

void TextureBlit::warm_up(uint32_t texture, int tex_w, int tex_h) {
    texture_ = texture;
    tex_w_ = tex_w;
    tex_h_ = tex_h;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    // Dividing by scale cancels the multiplication in blit: 1 gives the texture's own size and
    // GL_NEAREST, 2 gives GL_LINEAR.
    for (const float times : {1.0f, 2.0f}) {
        dest_ = Rect{0, 0, static_cast<float>(tex_w) * times / scale.x, static_cast<float>(tex_h) * times / scale.y};
        blit();
    }
}

void TextureBlit::release() {
    if (framebuffer_ == 0) return;
    const GLuint name = framebuffer_;
    gl().DeleteFramebuffers(1, &name);
    // Zero makes a second release do nothing and lets a later blit create a new framebuffer.
    framebuffer_ = 0;
}

}  // namespace tessivo
