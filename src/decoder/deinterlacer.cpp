#include "decoder/deinterlacer.h"

#include <cstdint>
#include <string>

#include "common/logging.h"
#include "decoder/filter_library.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace tessivo {
namespace {

bool header_says_interlaced(AVFieldOrder order) {
    return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

// FFmpeg writes TB for a top-field-first stream of most codecs, TT for MPEG-2.
bool header_says_top_first(AVFieldOrder order) { return order == AV_FIELD_TT || order == AV_FIELD_TB; }

std::string ratio_text(AVRational r) { return std::to_string(r.num) + "/" + std::to_string(r.den); }

// Lines of the other field, each the mean of the lines above and below.
template <class Sample>
void interpolate_lines(uint8_t* data, int linesize, int row_bytes, int rows, int first_missing) {
    const auto count = static_cast<std::size_t>(row_bytes) / sizeof(Sample);
    for (int y = first_missing; y < rows; y += 2) {
        const int above = y > 0 ? y - 1 : y + 1;
        const int below = y + 1 < rows ? y + 1 : above;
        if (above >= rows) continue;  // a one-line plane
        auto* out = reinterpret_cast<Sample*>(data + static_cast<std::ptrdiff_t>(y) * linesize);
        const auto* a = reinterpret_cast<const Sample*>(data + static_cast<std::ptrdiff_t>(above) * linesize);
        const auto* b = reinterpret_cast<const Sample*>(data + static_cast<std::ptrdiff_t>(below) * linesize);
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<Sample>((a[i] + b[i] + 1) / 2);
    }
}

}  // namespace

void Deinterlacer::GraphDeleter::operator()(AVFilterGraph* graph) const { library->graph_free(&graph); }

Deinterlacer::Deinterlacer(AVRational time_base, AVRational frame_rate, AVFieldOrder field_order)
    : time_base_(time_base), frame_rate_(frame_rate), field_order_(field_order) {}

Deinterlacer::~Deinterlacer() = default;

bool Deinterlacer::wants(const AVFrame& frame) {
    if (!interlaced_seen_ && (frame.interlaced_frame || header_says_interlaced(field_order_))) {
        interlaced_seen_ = true;
        logs::player().debug("Deinterlacing {} pictures, one picture per field",
                             frame.interlaced_frame ? "interlaced" : "header-declared interlaced");
    }
    return interlaced_seen_;
}

bool Deinterlacer::first_field(AVFrame& frame, const Emit& emit) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL))) {
        return emit(frame, time_base_);
    }
    AVFrame& out = *out_;
    out.format = frame.format;
    out.width = frame.width;
    out.height = frame.height;
    if (av_frame_get_buffer(&out, 0) < 0 || av_frame_copy(&out, &frame) < 0 || av_frame_copy_props(&out, &frame) < 0) {
        av_frame_unref(&out);
        return emit(frame, time_base_);
    }
    const bool top_first = frame.interlaced_frame ? frame.top_field_first : header_says_top_first(field_order_);
    int row_bytes[4] = {};
    av_image_fill_linesizes(row_bytes, static_cast<AVPixelFormat>(frame.format), frame.width);
    const bool wide = desc->comp[0].depth > 8;
    for (int plane = 0; plane < 4 && out.data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(frame.height, desc->log2_chroma_h) : frame.height;
        if (wide) {
            interpolate_lines<uint16_t>(out.data[plane], out.linesize[plane], row_bytes[plane], rows,
                                        top_first ? 1 : 0);
        } else {
            interpolate_lines<uint8_t>(out.data[plane], out.linesize[plane], row_bytes[plane], rows, top_first ? 1 : 0);
        }
    }
    // In the filter's time base (half the stream's), lasting one field.
    out.interlaced_frame = 0;
    out.best_effort_timestamp =
        frame.best_effort_timestamp == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : frame.best_effort_timestamp * 2;
    if (out.pkt_duration <= 0 && frame_rate_.num > 0 && frame_rate_.den > 0) {
        out.pkt_duration = av_rescale_q(1, av_inv_q(frame_rate_), time_base_);
    }
    const bool go_on = emit(out, av_mul_q(time_base_, AVRational{1, 2}));
    av_frame_unref(&out);
    return go_on;
}

void Deinterlacer::reset() {
    graph_.reset();
    source_ = nullptr;
    sink_ = nullptr;
}

Status Deinterlacer::configure(const AVFrame& frame) {
    reset();
    width_ = frame.width;
    height_ = frame.height;
    format_ = frame.format;
    failed_ = false;
    if (!library_) {
        auto library = filter_library();
        if (!library) {
            failed_ = true;
            return library.error();
        }
        library_ = library.value();
    }
    const FilterLibrary& lib = *library_;
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph(lib.graph_alloc(), GraphDeleter{library_});
    if (!graph) return Error::make("Out of memory");
    // Formats are never converted here: a format the filter cannot take
    // passes unfiltered, the same with every FFmpeg build.
    lib.graph_set_auto_convert(graph.get(), AVFILTER_AUTO_CONVERT_NONE);
    // A 1080 field takes bwdif 2.8 ms on one core here; two slice threads
    // take 10% off the wall time, more gain nothing but threads.
    graph->nb_threads = 2;
    const AVRational aspect = frame.sample_aspect_ratio.num > 0 ? frame.sample_aspect_ratio : AVRational{1, 1};
    std::string args = "video_size=" + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                       ":pix_fmt=" + std::to_string(frame.format) + ":time_base=" + ratio_text(time_base_) +
                       ":pixel_aspect=" + ratio_text(aspect);
    if (frame_rate_.num > 0 && frame_rate_.den > 0) args += ":frame_rate=" + ratio_text(frame_rate_);
    AVFilterContext* source = nullptr;
    AVFilterContext* bwdif = nullptr;
    AVFilterContext* sink = nullptr;
    int code = lib.graph_create_filter(&source, lib.get_by_name("buffer"), "in", args.c_str(), nullptr, graph.get());
    if (code >= 0) {
        // send_field: a picture per field; deint=interlaced: a progressive
        // picture within an interlaced stream passes whole.
        code = lib.graph_create_filter(&bwdif, lib.get_by_name("bwdif"), "deinterlace",
                                       "mode=send_field:parity=auto:deint=interlaced", nullptr, graph.get());
    }
    if (code >= 0) {
        code = lib.graph_create_filter(&sink, lib.get_by_name("buffersink"), "out", nullptr, nullptr, graph.get());
    }
    if (code >= 0) code = lib.link(source, 0, bwdif, 0);
    if (code >= 0) code = lib.link(bwdif, 0, sink, 0);
    if (code >= 0) code = lib.graph_config(graph.get(), nullptr);
    if (code < 0) {
        failed_ = true;
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
        return Error::make(std::string("Cannot deinterlace pictures in ") + (name ? name : "an unknown format"),
                           av_error_text(code));
    }
    graph_ = std::move(graph);
    source_ = source;
    sink_ = sink;
    return {};
}

bool Deinterlacer::pull(const Emit& emit) {
    const AVRational time_base = library_->buffersink_get_time_base(sink_);
    for (;;) {
        const int code = library_->buffersink_get_frame(sink_, out_.get());
        if (code < 0) return true;  // EAGAIN: needs the next picture; EOF: all given
        // The output's other fields are copied from its input picture.
        out_->best_effort_timestamp = out_->pts;
        const bool go_on = emit(*out_, time_base);
        av_frame_unref(out_.get());
        if (!go_on) return false;
    }
}

bool Deinterlacer::filter(AVFrame* frame, const Emit& emit) {
    if (!frame) {
        if (!graph_) return true;
        const int code = library_->buffersrc_add_frame_flags(source_, nullptr, 0);
        const bool go_on = code < 0 || pull(emit);
        reset();
        return go_on;
    }
    const bool changed = frame->width != width_ || frame->height != height_ || frame->format != format_;
    if (changed && graph_ && !filter(nullptr, emit)) return false;
    if (changed || (!graph_ && !failed_)) {
        if (auto status = configure(*frame); !status) logs::player().warn("{}", status.error().detailed());
    }
    if (failed_) return emit(*frame, time_base_);

    if (!frame->interlaced_frame && header_says_interlaced(field_order_)) {
        frame->interlaced_frame = 1;
        frame->top_field_first = header_says_top_first(field_order_) ? 1 : 0;
    }
    frame->pts = frame->best_effort_timestamp;
    // Each field lasts half its picture; the filter halves the time base and
    // keeps the duration's number, so it needs one.
    if (frame->pkt_duration <= 0 && frame_rate_.num > 0 && frame_rate_.den > 0) {
        frame->pkt_duration = av_rescale_q(1, av_inv_q(frame_rate_), time_base_);
    }
    const int code = library_->buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (code < 0) {
        logs::player().debug("Deinterlacer refused a picture: {}", av_error_text(code));
        return emit(*frame, time_base_);
    }
    return pull(emit);
}

}  // namespace tessivo
