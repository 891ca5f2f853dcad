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

}  // namespace tessivo
