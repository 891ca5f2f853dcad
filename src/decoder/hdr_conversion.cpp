#include "decoder/hdr_conversion.h"

#include <algorithm>

#include "decoder/bgra_target.h"
#include "decoder/picture_converter.h"
#include "player/tone_map_pass.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

namespace tessivo {

HdrSignal HdrConversion::signal_of(const AVFrame& frame) {
    HdrSignal signal;
    if (frame.color_trc == AVCOL_TRC_SMPTE2084) {
        signal.transfer = Transfer::Pq;
    } else if (frame.color_trc == AVCOL_TRC_ARIB_STD_B67) {
        signal.transfer = Transfer::Hlg;
    } else {
        return signal;
    }
    // HDR is graded in BT.2020's container; untagged too.
    signal.bt2020 = frame.color_primaries != AVCOL_PRI_BT709;
    double max_content_light = 0.0, mastering_max = 0.0;
    bool levels = false;
    if (const AVFrameSideData* data = av_frame_get_side_data(&frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        max_content_light = reinterpret_cast<const AVContentLightMetadata*>(data->data)->MaxCLL;
        levels = true;
    }
    if (const AVFrameSideData* data = av_frame_get_side_data(&frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
        const auto* display = reinterpret_cast<const AVMasteringDisplayMetadata*>(data->data);
        if (display->has_luminance) mastering_max = av_q2d(display->max_luminance);
        levels = true;
    }
    if (levels) peak_ = hdr_peak(max_content_light, mastering_max);
    signal.peak = peak_.value_or(hdr_peak(0.0, 0.0));
    return signal;
}

bool HdrConversion::stage(const AVFrame& frame, int width, int height) {
    const StageKey key{frame.width, frame.height, frame.format,
                       width,       height,       YuvFormat{yuv_matrix_of(frame), full_range_of(frame), 10, 2, 0}};
    if (!scaler_ || !(key == stage_key_)) {
        stage_key_ = key;
        scaler_.reset(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width, height,
                                     AV_PIX_FMT_YUV444P10LE, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        // The matrix and range stay: the tables decode them.
        const int* coefficients = sws_getCoefficients(sws_colorspace_of(key.yuv.matrix));
        const int range = key.yuv.full_range ? 1 : 0;
        sws_setColorspaceDetails(scaler_.get(), coefficients, range, coefficients, range, 0, 1 << 16, 1 << 16);
    }
    if (!staged_ || staged_->width != width || staged_->height != height) {
        staged_.reset(av_frame_alloc());
        if (!staged_) return false;
        staged_->format = AV_PIX_FMT_YUV444P10LE;
        staged_->width = width;
        staged_->height = height;
        // Aligned and padded as swscale's vector code writes.
        if (av_frame_get_buffer(staged_.get(), 64) < 0) {
            staged_.reset();
            return false;
        }
    }
    sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, staged_->data, staged_->linesize);
    return true;
}

std::shared_ptr<VideoFrame> HdrConversion::to_bgra(const AVFrame& frame, const HdrSignal& signal, int width, int height,
                                                   int rotation) {
    // 4:2:0 at twice the size shown (4K on a full-HD screen): read as
    // decoded, its chroma already at the size shown.
    const bool halved = frame.format == AV_PIX_FMT_YUV420P10LE && frame.width == 2 * width &&
                        frame.height == 2 * height && frame.linesize[0] > 0 && frame.linesize[1] > 0 &&
                        frame.linesize[2] > 0;
    HdrPlanes planes;
    if (halved) {
        planes = {frame.data[0],     frame.data[1],     frame.data[2], frame.linesize[0],
                  frame.linesize[1], frame.linesize[2], true};
    } else {
        if (!stage(frame, width, height)) return nullptr;
        planes = {staged_->data[0],
                  staged_->data[1],
                  staged_->data[2],
                  staged_->linesize[0],
                  staged_->linesize[1],
                  staged_->linesize[2],
                  false};
    }
    const YuvFormat format{yuv_matrix_of(frame), full_range_of(frame), 10, 2, 0};
    if (!tables_ || !(tables_format_ == format) || !(tables_signal_ == signal)) {
        tables_ = tone_map_tables(format, signal);
        tables_format_ = format;
        tables_signal_ = signal;
    }

    const BgraTarget target = bgra_target(*pool_, unrotated_, width, height, rotation);
    if (!target.frame) return nullptr;
    // Large pictures (beyond 0.5 MP) on a few threads; small ones are done
    // before threads could start.
    if (!split_ && width * height > 1 << 19) {
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        split_ = std::make_unique<RowSplit>(std::clamp(cores - 1, 0, 3));
    }
    const auto rows = [&](int first, int end) {
        tone_map_rows(*tables_, planes, width, first, end,
                      target.pixels + static_cast<std::ptrdiff_t>(first) * target.stride, target.stride);
    };
    if (split_ && width * height > 1 << 19) {
        split_->run(height, rows);
    } else {
        rows(0, height);
    }
    return finish_bgra(target);
}

}  // namespace tessivo
