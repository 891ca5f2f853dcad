#include "ui/video_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>  // GL 1.2+ names; Windows' gl.h stops at 1.1

namespace tessivo {

VideoTexture::~VideoTexture() { release(); }

bool VideoTexture::refresh(PlayerView& view, Instant now) {
    const auto frame = view.take_due_frame(now);
    if (!frame) return false;
    upload(*frame);
    return true;
}

void VideoTexture::upload(const VideoFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4) {
        return;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    const bool same_size = texture_ != 0 && frame.width == width_ && frame.height == height_;
    if (texture_ == 0) {
        GLuint created = 0;
        glGenTextures(1, &created);
        texture_ = created;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are whole words
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (same_size) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.rgba.data());
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.rgba.data());
        width_ = frame.width;
        height_ = frame.height;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    serial_ = frame.serial;
    has_picture_ = true;
}

void VideoTexture::reserve(int width, int height) {
    forget_picture();
    if (width <= 0 || height <= 0 || (texture_ != 0 && width == width_ && height == height_)) return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (texture_ == 0) {
        GLuint created = 0;
        glGenTextures(1, &created);
        texture_ = created;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    width_ = width;
    height_ = height;
}

void VideoTexture::release() {
    if (texture_ == 0) return;
    const GLuint name = texture_;
    glDeleteTextures(1, &name);
    texture_ = 0;
    width_ = 0;
    height_ = 0;
    forget_picture();
}

}  // namespace tessivo
