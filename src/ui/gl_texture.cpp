#include "ui/gl_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>  // GL 1.2+ names; Windows' gl.h stops at 1.1

namespace tessivo {

void set_picture_sampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TextureRef create_rgba_texture(const uint8_t* rgba, const ImagePart& part) {
    const uint32_t width = part.width, height = part.height;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    set_picture_sampling();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(part.image_width));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(part.x));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(part.y));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    auto* texture = new GpuTexture{id, width, height};
    return TextureRef(texture, [](const GpuTexture* t) {
        const auto tex = static_cast<GLuint>(t->id);
        glDeleteTextures(1, &tex);
        delete t;
    });
}

}  // namespace tessivo
