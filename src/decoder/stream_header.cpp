#include "decoder/stream_header.h"

#include <string_view>

namespace tessivo {
namespace {

bool complete(const AVCodecParameters& codec) {
    if (codec.codec_id == AV_CODEC_ID_NONE) return false;
    switch (codec.codec_type) {
        case AVMEDIA_TYPE_VIDEO: return codec.width > 0 && codec.height > 0;
        case AVMEDIA_TYPE_AUDIO: return codec.sample_rate > 0 && codec.ch_layout.nb_channels > 0;
        default: return true;
    }
}

}  // namespace

bool header_describes_streams(const AVFormatContext& format) {
    if (!format.iformat || format.nb_streams == 0) return false;
    const std::string_view name = format.iformat->name;
    if (name != "mov,mp4,m4a,3gp,3g2,mj2" && name != "matroska,webm") return false;
    bool video = false;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters& codec = *format.streams[i]->codecpar;
        if (!complete(codec)) return false;
        video |= codec.codec_type == AVMEDIA_TYPE_VIDEO;
    }
    return video;
}

}  // namespace tessivo
