#include "decoder/media_probe.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "decoder/ffmpeg_support.h"
#include "decoder/loudness_meter.h"
#include "decoder/media_input.h"
#include "os/utf8_path.h"

namespace tessivo {
namespace {

constexpr double kOpenTimeoutSeconds = 10.0;
// The last picture must be this close to the declared end (or this share of
// the duration, if larger): the declared end is the sound's as often as not.
constexpr double kEndSlackSeconds = 1.0;
constexpr double kEndSlackShare = 0.05;
// Where the look near the end starts, before the declared end.
constexpr double kEndLookBackSeconds = 2.0;

struct Stopped {};  // the caller asked the check to stop

// A background check: one core at most.
Result<CodecContextPtr> open_decoder(const AVStream& stream) { return open_stream_decoder(stream, nullptr, false); }

// Decodes one stream of an input, frame after frame.
class StreamDecoder {
public:
    StreamDecoder(AVFormatContext* format, int stream, CodecContextPtr codec, const KeepChecking& keep_going)
        : format_(format), stream_(stream), codec_(std::move(codec)), keep_going_(keep_going) {
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }

    AVCodecContext& codec() { return *codec_; }
    AVFrame* frame() { return frame_.get(); }

    // The next frame, or the reason there is none ("End of file" at the end).
    // Throws Stopped.
    Status next() {
        for (;;) {
            if (!keep_going_()) throw Stopped{};
            int code = avcodec_receive_frame(codec_.get(), frame_.get());
            if (code == 0) return {};
            if (code == AVERROR_EOF) return Error::make("End of file", last_read_error_);
            if (code != AVERROR(EAGAIN)) ++decode_errors_;  // a damaged frame: the next may decode
            if (draining_) return Error::make("End of file", last_read_error_);
            code = av_read_frame(format_, packet_.get());
            if (code < 0) {
                if (code != AVERROR_EOF) last_read_error_ = av_error_text(code);
                draining_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == stream_ && avcodec_send_packet(codec_.get(), packet_.get()) < 0)
                ++decode_errors_;
            av_packet_unref(packet_.get());
        }
    }

    // Seconds from the file's start of the frame just decoded, if it says.
    std::optional<double> frame_time() const {
        const int64_t pts = frame_->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) return std::nullopt;
        double start = 0.0;
        if (format_->start_time != AV_NOPTS_VALUE) start = static_cast<double>(format_->start_time) / AV_TIME_BASE;
        return static_cast<double>(pts) * av_q2d(format_->streams[stream_]->time_base) - start;
    }

    // Moves near `seconds` (a key frame at or before it); false where the file cannot.
    bool seek(double seconds) {
        int64_t at = static_cast<int64_t>(seconds * AV_TIME_BASE);
        if (format_->start_time != AV_NOPTS_VALUE) at += format_->start_time;
        if (av_seek_frame(format_, -1, at, AVSEEK_FLAG_BACKWARD) < 0) return false;
        avcodec_flush_buffers(codec_.get());
        draining_ = false;
        return true;
    }

private:
    AVFormatContext* format_;
    int stream_;
    CodecContextPtr codec_;
    const KeepChecking& keep_going_;
    PacketPtr packet_{av_packet_alloc()};
    AvFramePtr frame_{av_frame_alloc()};
    bool draining_ = false;
    int decode_errors_ = 0;
    std::string last_read_error_;
};

// Matroska keeps each track's length as a "DURATION" tag, "HH:MM:SS.nnnnnnnnn".
double duration_tag(const AVStream& stream) {
    const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    if (!tag || std::sscanf(tag->value, "%d:%d:%lf", &hours, &minutes, &seconds) != 3) return 0.0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// How long the pictures last by the file's own word: the video track's
// length where the file states it, since the sound may run on after the
// pictures; else the whole file's.
double declared_duration(const AVFormatContext& format, const AVStream& video) {
    if (video.duration > 0) return static_cast<double>(video.duration) * av_q2d(video.time_base);
    if (const double tagged = duration_tag(video); tagged > 0.0) return tagged;
    if (format.duration > 0) return static_cast<double>(format.duration) / AV_TIME_BASE;
    return 0.0;
}

// The reason the pictures do not reach the declared end, if they do not.
std::optional<std::string> pictures_fall_short(StreamDecoder& decoder, double duration, double first_time) {
    if (duration <= 0.0) return std::nullopt;  // nothing declared to reach
    const double reach = duration - std::max(kEndSlackSeconds, duration * kEndSlackShare);
    if (reach <= first_time) return std::nullopt;
    // Without an index (a Matroska file cut before its cues) the seek fails:
    // reading on from the first picture reaches the end all the same.
    decoder.seek(std::max(0.0, duration - kEndLookBackSeconds));
    double last = first_time;
    while (decoder.next()) {
        if (const auto at = decoder.frame_time()) last = std::max(last, *at);
        if (last >= reach) return std::nullopt;
    }
    return "Cut short: the pictures end at " + std::to_string(static_cast<int>(last)) + " s of " +
           std::to_string(static_cast<int>(duration + 0.5)) + " s";
}

// Integrated loudness and true peak of the whole sound track.
Result<Loudness> measure_loudness(const std::string& path, const KeepChecking& keep_going) {
    auto input = MediaInput::open(path, kOpenTimeoutSeconds);
    if (!input) return input.error();
    AVFormatContext* format = input.value()->format();
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0) return Error::make("No sound");
    auto codec = open_decoder(*format->streams[audio]);
    if (!codec) return codec.error();
    StreamDecoder decoder(format, audio, std::move(codec.value()), keep_going);

    std::optional<LoudnessMeter> meter;
    SwrPtr resampler;
    AVChannelLayout layout{};
    std::vector<float> samples;
    int rate = 0;
    while (decoder.next()) {
        const AVFrame* frame = decoder.frame();
        if (frame->nb_samples <= 0) continue;
        if (!meter) {
            rate = frame->sample_rate;
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
            else
                av_channel_layout_copy(&layout, &frame->ch_layout);
            auto made = LoudnessMeter::create(layout.nb_channels, rate);
            if (!made) {
                av_channel_layout_uninit(&layout);
                return made.error();
            }
            meter.emplace(std::move(made.value()));
            SwrContext* swr = nullptr;
            const int code = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, rate, &layout,
                                                 static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr);
            resampler.reset(swr);
            if (code < 0 || swr_init(swr) < 0) {
                av_channel_layout_uninit(&layout);
                return Error::make("Cannot convert the sound", av_error_text(code));
            }
        }
        if (frame->sample_rate != rate || frame->ch_layout.nb_channels != layout.nb_channels) continue;
        samples.resize(static_cast<size_t>(frame->nb_samples) * static_cast<size_t>(layout.nb_channels));
        auto* out = reinterpret_cast<uint8_t*>(samples.data());
        const int converted = swr_convert(resampler.get(), &out, frame->nb_samples,
                                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (converted > 0) {
            if (auto added = meter->add(samples.data(), static_cast<size_t>(converted)); !added) {
                av_channel_layout_uninit(&layout);
                return added.error();
            }
        }
    }
    av_channel_layout_uninit(&layout);
    if (!meter) return Error::make("No sound could be decoded");
    return meter->result();
}

MediaCheck check(const std::string& path, bool measure, const KeepChecking& keep_going) {
    MediaCheck out;
    std::error_code error;
    const auto status = std::filesystem::status(path_from_utf8(path), error);
    if (error) {
        out.reason = error.message();
        return out;
    }
    if (!std::filesystem::is_regular_file(status)) {  // a FIFO or a device could block or never end
        out.reason = "Not a regular file";
        return out;
    }
    auto input = MediaInput::open(path, kOpenTimeoutSeconds);
    if (!input) {
        out.reason = input.error().detailed();
        return out;
    }
    AVFormatContext* format = input.value()->format();
    int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0 || (format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        out.reason = "No video stream";
        return out;
    }
    const AVStream& stream = *format->streams[video];
    out.video_codec = codec_name(*stream.codecpar);
    out.width = stream.codecpar->width;
    out.height = stream.codecpar->height;
    out.duration_seconds = declared_duration(*format, stream);

    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (audio >= 0) {
        out.sound_codec = codec_name(*format->streams[audio]->codecpar);
        if (avcodec_find_decoder(format->streams[audio]->codecpar->codec_id))
            out.has_sound = true;
        else
            out.sound_note = no_decoder_text(format->streams[audio]->codecpar->codec_id);
    }

    if (auto size = check_picture_size(out.width, out.height); !size) {
        out.reason = size.error().detailed();
        return out;
    }
    auto codec = open_decoder(stream);
    if (!codec) {
        out.reason = codec.error().detailed();
        return out;
    }
    StreamDecoder decoder(format, video, std::move(codec.value()), keep_going);
    if (auto first = decoder.next(); !first) {
        out.reason = "No picture could be decoded";
        return out;
    }
    if (auto size = check_picture_size(decoder.frame()->width, decoder.frame()->height); !size) {
        out.reason = size.error().detailed();
        return out;
    }
    out.width = decoder.frame()->width;
    out.height = decoder.frame()->height;
    const double first_time = decoder.frame_time().value_or(0.0);
    if (auto short_by = pictures_fall_short(decoder, out.duration_seconds, first_time)) {
        out.reason = *short_by;
        return out;
    }
    out.playable = true;
    if (measure) {
        out.loudness_measured = true;
        if (out.has_sound) {
            if (auto loudness = measure_loudness(path, keep_going))
                out.loudness = loudness.value();
            else
                out.sound_note = loudness.error().detailed();
        }
    }
    return out;
}

}  // namespace

MediaCheck check_media_file(const std::string& path, bool measure_loudness, const KeepChecking& keep_going) {
    route_ffmpeg_log();
    try {
        return check(path, measure_loudness, keep_going);
    } catch (const Stopped&) {
        MediaCheck stopped;
        stopped.reason = "Stopped";
        return stopped;
    }
}

}  // namespace tessivo
