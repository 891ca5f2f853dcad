#pragma once
// Owning handles for FFmpeg objects, error texts and the log route.
#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tessivo {

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct AvFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

std::string av_error_text(int code);

// The largest picture the kiosk decodes: 8192 on either side and 4096x4096
// pixels in all, twice a DCI 4K picture. Larger ones are refused before
// anything is allocated for them: a 52 KB file of pictures declaring
// 16000x16000 took 2.3 GiB.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;
// The largest single block FFmpeg may allocate: a picture plane of the size
// above at 8 bytes per pixel is 128 MiB. Also bounds the decoders that
// probing opens for streams found after the header.
inline constexpr std::size_t kMaxFfmpegAllocation = std::size_t{160} << 20;

// Fails with "Picture too large" (cause: the size) beyond the limits above.
Status check_picture_size(int width, int height);
// Makes `codec` refuse pictures beyond the limits instead of allocating them.
void bound_decoder(AVCodecContext& codec);
// Once per process: caps FFmpeg's single allocations.
void bound_ffmpeg_allocations();

// A decoder for `stream` (`codec`, else the stream's own), bounded as above;
// `threaded`: on every core, for the picture a visitor watches.
Result<CodecContextPtr> open_stream_decoder(const AVStream& stream, const AVCodec* codec, bool threaded);

// "no decoder for av1 in this build": a stream this FFmpeg cannot decode.
std::string no_decoder_text(AVCodecID codec);

// The codec's name, or its four-character tag when FFmpeg does not know it.
std::string codec_name(const AVCodecParameters& parameters);

// Routes FFmpeg's own messages into the "tessivo::player" logger, quietly:
// its errors at debug level (fatal ones at warn), its warnings at trace.
void route_ffmpeg_log();

}  // namespace tessivo
