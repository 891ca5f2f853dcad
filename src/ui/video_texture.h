#pragma once
// The textures a playing video is drawn from: one BGRA texture, or one per
// plane of a YUV picture. UI thread only (needs the GL context).
// Re-uploaded only when a new picture arrived; the texture objects are kept
// while the sizes and layouts stay the same.
#include <array>
#include <cstdint>

#include "common/clock.h"
#include "player/video_player.h"

namespace tessivo {

class VideoTexture {
public:
    struct Plane {
        uint32_t texture = 0;  // GLuint; 0 when none
        int width = 0;
        int height = 0;
        int internal_format = 0;  // GLenum the storage was made with
    };

    VideoTexture() = default;
    ~VideoTexture();
    VideoTexture(const VideoTexture&) = delete;
    VideoTexture& operator=(const VideoTexture&) = delete;

    // Uploads the view's newest due picture, if there is one; true when the
    // texture changed (the screen needs redrawing).
    bool refresh(PlayerView& view, Instant now);
    void upload(const VideoFrame& frame);
    // Gives BGRA storage of this size before the first picture, so that
    // uploading a picture of that size only copies it. Holds no picture.
    void reserve(int width, int height);
    // Keeps the textures for the next video, without its picture.
    void forget_picture() { has_picture_ = false; }
    // Deletes the GL textures (for example when the video is stopped).
    void release();

    bool empty() const { return !has_picture_; }  // no picture to draw
    // Of the picture last uploaded:
    PixelLayout layout() const { return layout_; }
    const YuvFormat& yuv() const { return yuv_; }
    const HdrSignal& hdr() const { return hdr_; }
    int rotation() const { return rotation_; }
    const Plane& plane(int i) const { return planes_[static_cast<std::size_t>(i)]; }

private:
    struct PlaneFormat {
        int internal_format;  // GL internal format
        unsigned format;      // GL pixel format of the data
        unsigned type;        // GL type of a component
        int bytes_per_texel;
    };
    void upload_plane(int index, const PlaneFormat& format, int width, int height, const uint8_t* data, int stride);
    void upload_bgra(int width, int height, const uint8_t* data, int stride);  // into plane 0

    std::array<Plane, 3> planes_{};
    PixelLayout layout_ = PixelLayout::Bgra;
    YuvFormat yuv_;
    HdrSignal hdr_;
    int rotation_ = 0;
    bool has_picture_ = false;
};

}  // namespace tessivo
