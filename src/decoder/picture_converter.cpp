#include "decoder/picture_converter.h"

#include <optional>

#include "decoder/aligned_planes.h"
#include "decoder/bgra_target.h"
#include "player/half_size.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace tessivo {
namespace {

struct TakenLayout {
    PixelLayout layout;
    int bits;
    int sample_bytes;
    int shift;
};

// The decoded layouts the screen converts itself.
std::optional<TakenLayout> taken_layout(int format) {
    switch (format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P: return TakenLayout{PixelLayout::Yuv420, 8, 1, 0};
        case AV_PIX_FMT_YUV420P10LE: return TakenLayout{PixelLayout::Yuv420, 10, 2, 0};
        case AV_PIX_FMT_YUV420P12LE: return TakenLayout{PixelLayout::Yuv420, 12, 2, 0};
        case AV_PIX_FMT_NV12: return TakenLayout{PixelLayout::Nv12, 8, 1, 0};
        case AV_PIX_FMT_P010LE: return TakenLayout{PixelLayout::Nv12, 10, 2, 6};
        default: return std::nullopt;
    }
}

bool is_rgb(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
}

int depth_of(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor ? descriptor->comp[0].depth : 8;
}

}  // namespace

YuvMatrix yuv_matrix_of(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709: return YuvMatrix::Bt709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: return YuvMatrix::Bt601;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return YuvMatrix::Bt2020;
        case AVCOL_SPC_FCC: return YuvMatrix::Fcc;
        case AVCOL_SPC_SMPTE240M: return YuvMatrix::Smpte240m;
        default:  // untagged: HD material is BT.709, smaller pictures BT.601
            return frame.height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
    }
}

int sws_colorspace_of(YuvMatrix matrix) {
    switch (matrix) {
        case YuvMatrix::Bt709: return SWS_CS_ITU709;
        case YuvMatrix::Bt2020: return SWS_CS_BT2020;
        case YuvMatrix::Fcc: return SWS_CS_FCC;
        case YuvMatrix::Smpte240m: return SWS_CS_SMPTE240M;
        case YuvMatrix::Bt601: break;
    }
    return SWS_CS_ITU601;
}

bool full_range_of(const AVFrame& frame) {
    switch (frame.format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P: return true;
        default: return frame.color_range == AVCOL_RANGE_JPEG;
    }
}

SwsContext* PictureConverter::scaler_for(const Source& source, int width, int height, AVPixelFormat target) {
    const ScalerKey key{source, width, height, target};
    if (scaler_ && key == scaler_key_) return scaler_.get();
    // Not sws_getCachedContext: it stores the J formats (yuvj420p...) as their
    // plain twins, so it built a new context for every such picture, and the
    // new one, often at the old one's address, kept BT.601's colours.
    scaler_.reset(sws_getContext(source.width, source.height, static_cast<AVPixelFormat>(source.format), width, height,
                                 target, SWS_BILINEAR, nullptr, nullptr, nullptr));
    scaler_key_ = key;
    if (!scaler_) return nullptr;
    const int* coefficients = sws_getCoefficients(sws_colorspace_of(source.matrix));
    const int range = source.full_range ? 1 : 0;
    if (target == AV_PIX_FMT_BGRA) {
        sws_setColorspaceDetails(scaler_.get(), coefficients, range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                 1 << 16);
    } else if (is_rgb(source.format)) {
        // RGB pictures become full-range BT.709, which the screen turns back.
        sws_setColorspaceDetails(scaler_.get(), coefficients, 1, sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16,
                                 1 << 16);
    } else {
        // YUV to YUV keeps the matrix and the range: the frame is tagged with both.
        sws_setColorspaceDetails(scaler_.get(), coefficients, range, coefficients, range, 0, 1 << 16, 1 << 16);
    }
    return scaler_.get();
}

bool PictureConverter::halve(const AVFrame& frame, int width, int height) {
    if ((frame.format != AV_PIX_FMT_YUV420P && frame.format != AV_PIX_FMT_YUVJ420P) || frame.width != 2 * width ||
        frame.height != 2 * height || width % 2 != 0 || height % 2 != 0 || frame.linesize[0] <= 0 ||
        frame.linesize[1] <= 0 || frame.linesize[2] <= 0) {
        return false;
    }
    const std::size_t bytes = aligned_plane_bytes(AV_PIX_FMT_YUV420P, width, height);
    if (bytes == 0) return false;
    half_.resize(bytes);
    if (!lay_out_aligned_planes(half_.data(), AV_PIX_FMT_YUV420P, width, height, half_planes_, half_strides_))
        return false;
    halve_plane(frame.data[0], frame.linesize[0], width, height, half_planes_[0], half_strides_[0]);
    for (int i = 1; i < 3; ++i)
        halve_plane(frame.data[i], frame.linesize[i], width / 2, height / 2, half_planes_[i], half_strides_[i]);
    return true;
}

std::shared_ptr<VideoFrame> PictureConverter::to_bgra(const AVFrame& frame, int width, int height, int rotation) {
    if (const HdrSignal hdr = hdr_.signal_of(frame); hdr.hdr())
        return hdr_.to_bgra(frame, hdr, width, height, rotation);
    // A picture of twice the size shown (4K on a full-HD screen) is halved
    // first, so that swscale only converts, on its fastest path.
    const bool halved = halve(frame, width, height);
    const Source source{halved ? width : frame.width, halved ? height : frame.height, frame.format,
                        yuv_matrix_of(frame), full_range_of(frame)};
    SwsContext* scaler = scaler_for(source, width, height, AV_PIX_FMT_BGRA);
    if (!scaler) return nullptr;
    const BgraTarget target = bgra_target(*pool_, unrotated_, width, height, rotation);
    if (!target.frame) return nullptr;
    uint8_t* planes[4] = {target.pixels, nullptr, nullptr, nullptr};
    int strides[4] = {target.stride, 0, 0, 0};
    if (halved) {
        sws_scale(scaler, half_planes_, half_strides_, 0, height, planes, strides);
    } else {
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    }
    return finish_bgra(target);
}

std::shared_ptr<VideoFrame> PictureConverter::to_yuv(const AVFrame& frame, int width, int height, int rotation) {
    const HdrSignal hdr = hdr_.signal_of(frame);  // the screen's shader tone-maps HDR
    const auto taken = taken_layout(frame.format);
    if (taken && frame.linesize[0] > 0 && frame.linesize[1] > 0) {
        AVFrame* reference = av_frame_clone(&frame);
        if (!reference) return nullptr;
        auto out = std::make_shared<VideoFrame>();
        out->decoded = std::shared_ptr<const void>(reference, [](AVFrame* done) { av_frame_free(&done); });
        out->layout = taken->layout;
        out->yuv = {yuv_matrix_of(frame), full_range_of(frame), taken->bits, taken->sample_bytes, taken->shift};
        out->hdr = hdr;
        out->width = frame.width;
        out->height = frame.height;
        out->rotation = rotation;
        const int planes = taken->layout == PixelLayout::Nv12 ? 2 : 3;
        for (int i = 0; i < planes; ++i) {
            out->planes[i] = reference->data[i];
            out->strides[i] = reference->linesize[i];
        }
        return out;
    }

    // Another layout (4:2:2, 4:4:4, RGB...): planar 4:2:0 of its depth, at
    // the size it covers on screen.
    const bool deep = depth_of(frame.format) > 8;
    const AVPixelFormat target = deep ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    const Source source{frame.width, frame.height, frame.format, yuv_matrix_of(frame), full_range_of(frame)};
    SwsContext* scaler = scaler_for(source, width, height, target);
    if (!scaler) return nullptr;
    const std::size_t bytes = aligned_plane_bytes(target, width, height);
    if (bytes == 0) return nullptr;
    auto out = pool_->acquire(bytes);
    uint8_t* planes[4] = {};
    int strides[4] = {};
    if (!lay_out_aligned_planes(out->pixels.data(), target, width, height, planes, strides)) return nullptr;
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    const bool rgb = is_rgb(frame.format);
    out->layout = PixelLayout::Yuv420;
    out->yuv = {rgb ? YuvMatrix::Bt709 : yuv_matrix_of(frame), rgb || full_range_of(frame), deep ? 10 : 8, deep ? 2 : 1,
                0};
    out->hdr = hdr;
    out->width = width;
    out->height = height;
    out->rotation = rotation;
    for (int i = 0; i < 3; ++i) {
        out->planes[i] = planes[i];
        out->strides[i] = strides[i];
    }
    return out;
}

}  // namespace tessivo
