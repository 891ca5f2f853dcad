#include "decoder/ffmpeg_support.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "common/logging.h"

namespace tessivo {

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

Status check_picture_size(int width, int height) {
    if (width <= kMaxPictureSide && height <= kMaxPictureSide &&
        int64_t{width} * int64_t{height} <= kMaxPicturePixels) {
        return {};
    }
    return Error::make("Picture too large", std::to_string(width) + "x" + std::to_string(height));
}

void bound_decoder(AVCodecContext& codec) { codec.max_pixels = kMaxPicturePixels; }

void bound_ffmpeg_allocations() {
    static std::once_flag once;
    std::call_once(once, [] { av_max_alloc(kMaxFfmpegAllocation); });
}

std::string no_decoder_text(AVCodecID codec) {
    return std::string("no decoder for ") + avcodec_get_name(codec) + " in this build";
}

std::string codec_name(const AVCodecParameters& parameters) {
    if (parameters.codec_id != AV_CODEC_ID_NONE || parameters.codec_tag == 0) {
        return avcodec_get_name(parameters.codec_id);
    }
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    av_fourcc_make_string(tag, parameters.codec_tag);
    return tag;
}

namespace {

spdlog::level::level_enum level_for(int av_level) {
    if (av_level <= AV_LOG_FATAL) return spdlog::level::warn;
    if (av_level <= AV_LOG_ERROR) return spdlog::level::debug;
    return spdlog::level::trace;
}

// FFmpeg may call this from any of its threads.
void log_ffmpeg_line(void* avcl, int av_level, const char* fmt, va_list args) {
    if (av_level > AV_LOG_WARNING) return;
    const auto level = level_for(av_level);
    auto& logger = logs::player();
    if (!logger.should_log(level)) return;
    thread_local int print_prefix = 1;
    char line[1024];
    av_log_format_line2(avcl, av_level, fmt, args, line, sizeof line, &print_prefix);
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (!text.empty()) logger.log(level, "ffmpeg: {}", text);
}

}  // namespace

void route_ffmpeg_log() {
    static std::once_flag once;
    std::call_once(once, [] {
        logs::init();
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(log_ffmpeg_line);
    });
}

Result<CodecContextPtr> open_stream_decoder(const AVStream& stream, const AVCodec* codec, bool threaded) {
    if (!codec) codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) return Error::make(no_decoder_text(stream.codecpar->codec_id));
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return Error::make("Out of memory");
    int code = avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (code < 0) return Error::make("Cannot read codec parameters", av_error_text(code));
    context->pkt_timebase = stream.time_base;
    bound_decoder(*context);
    if (threaded) {
#if defined(__SANITIZE_THREAD__)
        // FFmpeg's frame threads synchronise through atomics in uninstrumented
        // code, which ThreadSanitizer reports as races; check our threads alone.
        context->thread_count = 1;
#else
        // One per core. FFmpeg's automatic count adds one more, which keeps
        // another picture in flight (3.5 MB at 1080p, 14 MB at 2160p) and
        // measured no fewer dropped pictures here.
        context->thread_count = av_cpu_count();
#endif
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    code = avcodec_open2(context.get(), codec, nullptr);
    if (code < 0) return Error::make(std::string("Cannot open decoder ") + codec->name, av_error_text(code));
    return context;
}

}  // namespace tessivo
