#pragma once
// HDR pictures (PQ or HLG) on an SDR screen: the signal each picture carries,
// with its stream's light levels, and its tone-mapped BGRA for a screen that
// takes BGRA. SDR pictures never come here. One per video; the video decoder
// thread only.
#include <memory>
#include <optional>
#include <vector>

#include "decoder/ffmpeg_support.h"
#include "player/frame_pool.h"
#include "player/row_split.h"
#include "player/tone_map.h"

namespace tessivo {

class HdrConversion {
public:
    explicit HdrConversion(std::shared_ptr<FramePool> pool) : pool_(std::move(pool)) {}

    // How `frame` codes its light (SDR for anything but PQ and HLG), with
    // the light levels it carries or, failing those, the last ones an
    // earlier picture of the video carried.
    HdrSignal signal_of(const AVFrame& frame);
    // Tone-mapped BGRA, `width` x `height` as stored, then turned upright by
    // `rotation` degrees clockwise. Null when the picture cannot be read.
    std::shared_ptr<VideoFrame> to_bgra(const AVFrame& frame, const HdrSignal& signal, int width, int height,
                                        int rotation);

private:
    // `frame` as 10-bit 4:4:4 at `width` x `height` in staged_.
    bool stage(const AVFrame& frame, int width, int height);

    struct StageKey {
        int width = 0, height = 0, format = -1, target_width = 0, target_height = 0;
        YuvFormat yuv;
        bool operator==(const StageKey&) const = default;
    };

    std::shared_ptr<FramePool> pool_;
    std::optional<float> peak_;  // from the light levels last seen
    std::optional<ToneMapTables> tables_;
    YuvFormat tables_format_;
    HdrSignal tables_signal_;
    SwsPtr scaler_;
    StageKey stage_key_;
    AvFramePtr staged_;
    std::vector<uint8_t> unrotated_;
    std::unique_ptr<RowSplit> split_;  // made at the first large picture
};

}  // namespace tessivo
