#include "ui/video_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>  // GL 1.2+ names; Windows' gl.h stops at 1.1

#include "ui/gl_texture.h"

namespace tessivo {
namespace {

// An unsized internal format, so that Mesa's software renderer stores the
// texture as BGRA, the window's own layout: a blit at the picture's own size
// is then a plain copy rather than a shaded draw, which halved the CPU of a
// 1080p video.
constexpr int kBgraInternal = GL_RGBA;

// GL rounds the length of a row up to this alignment, so it has to divide the stride: 1920 gives
// 8, 20 gives 4, 9 gives 1.
int unpack_alignment(int stride) {
    for (const int alignment : {8, 4, 2}) {
        if (stride % alignment == 0) return alignment;
    }
    return 1;
}

}  // namespace

VideoTexture::~VideoTexture() { release(); }

bool VideoTexture::refresh(PlayerView& view, Instant now) {
    const auto frame = view.take_due_frame(now);
    if (!frame) return false;
    upload(*frame);
    return true;
}

void VideoTexture::upload_plane(int index, const PlaneFormat& format, int width, int height, const uint8_t* data,
                                int stride) {
    Plane& plane = planes_[static_cast<std::size_t>(index)];
    if (plane.texture == 0) {
        GLuint created = 0;
        glGenTextures(1, &created);
        plane.texture = created;
    }
    glBindTexture(GL_TEXTURE_2D, plane.texture);
    const int row_texels = stride / format.bytes_per_texel;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_texels == width ? 0 : row_texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment(stride));
    if (plane.width == width && plane.height == height && plane.internal_format == format.internal_format) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format.format, format.type, data);
    } else {
        set_picture_sampling();
        glTexImage2D(GL_TEXTURE_2D, 0, format.internal_format, width, height, 0, format.format, format.type, data);
        plane.width = width;
        plane.height = height;
        plane.internal_format = format.internal_format;
    }
}

void VideoTexture::upload_bgra(int width, int height, const uint8_t* data, int stride) {
    upload_plane(0, {kBgraInternal, GL_BGRA, GL_UNSIGNED_BYTE, 4}, width, height, data, stride);
}

void VideoTexture::upload(const VideoFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || !frame.planes[0]) return;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    const int chroma_width = (frame.width + 1) / 2;
    const int chroma_height = (frame.height + 1) / 2;
    const bool wide = frame.yuv.sample_bytes == 2;
    const unsigned type = wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    const PlaneFormat one{wide ? GL_R16 : GL_R8, GL_RED, type, wide ? 2 : 1};
    switch (frame.layout) {
        case PixelLayout::Bgra: upload_bgra(frame.width, frame.height, frame.planes[0], frame.strides[0]); break;
        case PixelLayout::Yuv420:
            upload_plane(0, one, frame.width, frame.height, frame.planes[0], frame.strides[0]);
            upload_plane(1, one, chroma_width, chroma_height, frame.planes[1], frame.strides[1]);
            upload_plane(2, one, chroma_width, chroma_height, frame.planes[2], frame.strides[2]);
            break;
        case PixelLayout::Nv12: {
            const PlaneFormat two{wide ? GL_RG16 : GL_RG8, GL_RG, one.type, one.bytes_per_texel * 2};
            upload_plane(0, one, frame.width, frame.height, frame.planes[0], frame.strides[0]);
            upload_plane(1, two, chroma_width, chroma_height, frame.planes[1], frame.strides[1]);
            break;
        }
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    layout_ = frame.layout;
    yuv_ = frame.yuv;
    hdr_ = frame.hdr;
    rotation_ = frame.layout == PixelLayout::Bgra ? 0 : frame.rotation;
    has_picture_ = true;
}

void VideoTexture::reserve(int width, int height) {
    // Comes before the early return, so the old picture is dropped even when the storage is kept
    // or the size is not positive.
    forget_picture();
    const Plane& first = planes_[0];
    if (width <= 0 || height <= 0 ||
        (first.texture != 0 && width == first.width && height == first.height &&
         first.internal_format == kBgraInternal)) {
        return;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    upload_bgra(width, height, nullptr, width * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void VideoTexture::release() {
    // Resetting each plane makes the next upload create a new texture and storage, and leaves a
    // second call, such as the destructor's, nothing to delete.
    for (Plane& plane : planes_) {
        if (plane.texture != 0) {
            const GLuint name = plane.texture;
            glDeleteTextures(1, &name);
        }
        plane = Plane{};
    }
    forget_picture();
}

}  // namespace tessivo
