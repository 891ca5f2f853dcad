#pragma once
// Turns decoded pictures into the frames the screen takes: BGRA converted by
// swscale at the size the picture covers on screen, or the decoder's own YUV
// planes, held by reference, where the screen converts that layout itself.
// One per video; the video decoder thread only.
#include <memory>

#include "decoder/ffmpeg_support.h"
#include "decoder/hdr_conversion.h"
#include "player/frame_pool.h"
#include "player/video_frame.h"

namespace tessivo {

// The colour matrix and range of a decoded picture; an untagged one is BT.709
// when HD, BT.601 below 720 rows.
YuvMatrix yuv_matrix_of(const AVFrame& frame);
bool full_range_of(const AVFrame& frame);
// swscale's name for that matrix (SWS_CS_...).
int sws_colorspace_of(YuvMatrix matrix);

class PictureConverter {
public:
    explicit PictureConverter(std::shared_ptr<FramePool> pool) : pool_(std::move(pool)) {}

    // BGRA, `width` x `height` as stored, then turned upright by `rotation`
    // degrees clockwise; rows padded to a multiple of 64 bytes (`strides`).
    // Null when swscale cannot convert the format.
    std::shared_ptr<VideoFrame> to_bgra(const AVFrame& frame, int width, int height, int rotation);
    // The planes as decoded when they are 4:2:0 (planar or NV12, 8 or 10
    // bits); anything else converted to planar 4:2:0 of its depth at
    // `width` x `height`. `rotation` is left to the screen.
    std::shared_ptr<VideoFrame> to_yuv(const AVFrame& frame, int width, int height, int rotation);

private:
    struct Source {
        int width = 0, height = 0, format = -1;
        YuvMatrix matrix = YuvMatrix::Bt709;
        bool full_range = false;
        bool operator==(const Source&) const = default;
    };
    // A context for this conversion, made again only when it changes, with
    // the picture's own colour matrix and range.
    SwsContext* scaler_for(const Source& source, int width, int height, AVPixelFormat target);
    // The 8-bit 4:2:0 `frame` reduced to `width` x `height`, exactly half its
    // size, in half_planes_; false when it is not such a picture.
    bool halve(const AVFrame& frame, int width, int height);

    struct ScalerKey {
        Source source;
        int width = 0, height = 0, target = -1;
        bool operator==(const ScalerKey&) const = default;
    };

    std::shared_ptr<FramePool> pool_;
    HdrConversion hdr_{pool_};
    SwsPtr scaler_;
    ScalerKey scaler_key_;
    std::vector<uint8_t> unrotated_;
    std::vector<uint8_t> half_;  // the reduced planes
    uint8_t* half_planes_[4] = {};
    int half_strides_[4] = {};
};

}  // namespace tessivo
