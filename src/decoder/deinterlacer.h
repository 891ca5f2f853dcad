#pragma once
// Turns interlaced pictures into one progressive picture per field, with
// FFmpeg's bwdif: 50i gives 50 pictures a second. Pictures of a progressive
// stream never pass through it.
#include <functional>
#include <memory>

#include "common/result.h"
#include "decoder/ffmpeg_support.h"

struct AVFilterGraph;
struct AVFilterContext;

namespace tessivo {

struct FilterLibrary;

class Deinterlacer {
public:
    // Receives each output picture and the time base of its timestamps;
    // returns false to stop.
    using Emit = std::function<bool(AVFrame& picture, AVRational time_base)>;

    // For a stream of `time_base` whose header gives `field_order` and whose
    // pictures come at `frame_rate` (0/1 when unknown).
    Deinterlacer(AVRational time_base, AVRational frame_rate, AVFieldOrder field_order);
    ~Deinterlacer();
    Deinterlacer(const Deinterlacer&) = delete;
    Deinterlacer& operator=(const Deinterlacer&) = delete;

    // Whether `frame` goes through filter(): the stream's header or this
    // frame says it is interlaced, or an earlier frame of the stream did (a
    // stream that mixes both keeps one rate of pictures).
    bool wants(const AVFrame& frame);
    // Filters `frame` (null: the stream ended, give what is held back) and
    // hands every finished picture to `emit`. False when emit returned false.
    // A picture the filter cannot take is given as it is.
    bool filter(AVFrame* frame, const Emit& emit);
    // A picture shown before the next is decoded (the first of a pass):
    // the filter would weave it, with no neighbour in time, so it is given
    // as its first field alone, the lines between interpolated. Leaves the
    // filter as it was.
    bool first_field(AVFrame& frame, const Emit& emit);
    // Forgets the pictures held back (a rewind).
    void reset();

private:
    Status configure(const AVFrame& frame);
    bool pull(const Emit& emit);

    const AVRational time_base_;
    const AVRational frame_rate_;
    const AVFieldOrder field_order_;
    bool interlaced_seen_ = false;
    const FilterLibrary* library_ = nullptr;  // opened with the first graph
    struct GraphDeleter {
        const FilterLibrary* library;
        void operator()(AVFilterGraph* graph) const;
    };
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph_{nullptr, GraphDeleter{nullptr}};
    AVFilterContext* source_ = nullptr;  // owned by graph_
    AVFilterContext* sink_ = nullptr;    // owned by graph_
    int width_ = 0;
    int height_ = 0;
    int format_ = -1;
    bool failed_ = false;  // this picture format was refused: pictures pass as they are
    AvFramePtr out_{av_frame_alloc()};
};

}  // namespace tessivo
