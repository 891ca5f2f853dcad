#pragma once
// The one texture a playing video is drawn from. UI thread only (needs the GL
// context). Re-uploaded only when a new picture arrived; the texture object
// is kept while the size stays the same.
#include <cstdint>

#include "common/clock.h"
#include "player/video_player.h"

namespace tessivo {

class VideoTexture {
public:
    VideoTexture() = default;
    ~VideoTexture();
    VideoTexture(const VideoTexture&) = delete;
    VideoTexture& operator=(const VideoTexture&) = delete;

    // Uploads the view's newest due picture, if there is one; true when the
    // texture changed (the screen needs redrawing).
    bool refresh(PlayerView& view, Instant now);
    void upload(const VideoFrame& frame);
    // Gives the texture storage of this size before the first picture, so
    // that uploading a picture of that size only copies it. Holds no picture.
    void reserve(int width, int height);
    // Keeps the texture for the next video, without its picture.
    void forget_picture() {
        has_picture_ = false;
        serial_ = 0;
    }
    // Deletes the GL texture (for example when the video is stopped).
    void release();

    bool empty() const { return !has_picture_; }  // no picture to draw
    uint32_t name() const { return texture_; }    // the GL texture name
    int width() const { return width_; }
    int height() const { return height_; }
    uint64_t frame_serial() const { return serial_; }  // of the picture last uploaded

private:
    uint32_t texture_ = 0;  // GLuint; 0 when none
    int width_ = 0;
    int height_ = 0;
    uint64_t serial_ = 0;
    bool has_picture_ = false;
};

}  // namespace tessivo
