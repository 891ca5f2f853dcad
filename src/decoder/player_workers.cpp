// The view's worker threads (demux, video decoder, audio decoder) and the
// audio device callback.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "common/logging.h"
#include "decoder/player_view_impl.h"
#include "player/display_size.h"

namespace tessivo {
namespace {

constexpr auto kQueuesFullWait = std::chrono::milliseconds(10);  // decoders catch up meanwhile
constexpr auto kRingFullWait = std::chrono::milliseconds(5);     // a device buffer lasts ~23 ms

double seconds(int64_t ts, AVRational time_base) { return static_cast<double>(ts) * av_q2d(time_base); }

// Sends `packet` (null: drain) and hands every decoded frame to `emit`,
// which returns false to stop. False when emitting was stopped.
template <class Emit>
bool decode_packet(AVCodecContext& codec, const AVPacket* packet, AVFrame& frame, Emit&& emit) {
    for (;;) {
        const int sent = avcodec_send_packet(&codec, packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            // A damaged packet: skip it, the decoder resynchronises on its own.
            if (sent != AVERROR_EOF) logs::player().debug("Decoder rejected a packet: {}", av_error_text(sent));
        }
        int received = 0;
        while ((received = avcodec_receive_frame(&codec, &frame)) >= 0) {
            const bool go_on = emit(frame);
            av_frame_unref(&frame);
            if (!go_on) return false;
        }
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
            logs::player().debug("Decoding failed: {}", av_error_text(received));
        }
        if (sent != AVERROR(EAGAIN)) return true;  // else the output is drained now: send again
    }
}

// A bitmap rectangle's palette indices as RGBA; none for a rectangle that
// is not a usable bitmap. Palettes hold 32-bit ARGB words in native order.
std::optional<SubtitleBitmap> subtitle_bitmap(const AVSubtitleRect& rect) {
    if (rect.type != SUBTITLE_BITMAP || rect.w <= 0 || rect.h <= 0 || !rect.data[0] || !rect.data[1] ||
        rect.nb_colors <= 0 || rect.nb_colors > 256 || rect.linesize[0] < rect.w ||
        !check_picture_size(rect.w, rect.h)) {
        return std::nullopt;
    }
    SubtitleBitmap bitmap{rect.x, rect.y, rect.w, rect.h, {}};
    std::array<uint32_t, 256> palette{};
    std::memcpy(palette.data(), rect.data[1], static_cast<std::size_t>(rect.nb_colors) * sizeof(uint32_t));
    bitmap.rgba.resize(static_cast<std::size_t>(rect.w) * static_cast<std::size_t>(rect.h) * 4);
    uint8_t* out = bitmap.rgba.data();
    for (int y = 0; y < rect.h; ++y) {
        const uint8_t* indices = rect.data[0] + static_cast<std::ptrdiff_t>(y) * rect.linesize[0];
        for (int x = 0; x < rect.w; ++x, out += 4) {
            const uint32_t argb = palette[indices[x]];  // indices past nb_colors read as transparent
            out[0] = static_cast<uint8_t>(argb >> 16);
            out[1] = static_cast<uint8_t>(argb >> 8);
            out[2] = static_cast<uint8_t>(argb);
            out[3] = static_cast<uint8_t>(argb >> 24);
        }
    }
    return bitmap;
}

// An encoder pads its last frame (AAC: up to 2048 samples); sound further
// beyond the stream's stated end is real sound under a wrong length.
constexpr double kAudioPaddingAtMost = 0.1;

}  // namespace

// --- Demux thread ---

bool PlayerViewImpl::queues_have_enough() const {
    const auto video = video_packets_.stats();
    const auto audio = audio_packets_.stats();
    if (video.bytes + audio.bytes > kMaxQueuedBytes) return true;
    const auto enough = [](const PacketQueue::Stats& s) {
        return s.count > kEnoughPackets && (s.duration <= 0.0 || s.duration > kEnoughQueuedSeconds);
    };
    return enough(video) && (!audio_codec_ || enough(audio));
}

bool PlayerViewImpl::seek_to_start() {
    AVFormatContext* format = input_->format();
    if (!input_->seekable()) return false;
    const int64_t target = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    if (audio_stream_ >= 0) {
        // AAC starts with a priming packet before the file's start time: the
        // decoder needs it to rebuild the first samples, or a pass begins with
        // ~10 ms of silence. A seek by time lands after it (on the picture's
        // time), so the rewind seeks the sound to its first packet instead.
        AVStream* audio = format->streams[audio_stream_];
        const AVIndexEntry* first = avformat_index_get_entry(audio, 0);
        if (first && first->timestamp != AV_NOPTS_VALUE &&
            av_rescale_q(first->timestamp, audio->time_base, AV_TIME_BASE_Q) < target &&
            avformat_seek_file(format, audio_stream_, std::numeric_limits<int64_t>::min(), first->timestamp,
                               first->timestamp, 0) >= 0) {
            return true;
        }
    }
    if (avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), target, std::numeric_limits<int64_t>::max(),
                           0) >= 0) {
        return true;
    }
    return av_seek_frame(format, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool PlayerViewImpl::read_next_pass_ahead(uint64_t generation) {
    // Subtitle cues are kept for one pass only; one pass ahead at most.
    if (!options_.looping || subtitle_codec_ || !input_->seekable()) return false;
    {
        std::lock_guard lock(demux_mutex_);
        if (seek_requested_ || generation != generation_.load()) return false;
    }
    if (!seek_to_start()) return false;
    std::lock_guard lock(demux_mutex_);
    if (seek_requested_) return false;  // rewound meanwhile: that rewind seeks again
    video_packets_.advance(generation + 1);
    audio_packets_.advance(generation + 1);
    read_ahead_ = generation + 1;
    sound_follows_.store(generation + 1);
    return true;
}

void PlayerViewImpl::demux_loop() {
    AVFormatContext* format = input_->format();
    uint64_t generation = generation_.load();
    bool at_end = false;
    // At the end of a pass read ahead, which the kiosk has not reached yet:
    // the pass after it is read once the kiosk plays it.
    bool read_ahead_later = false;
    PacketPtr packet(av_packet_alloc());
    while (!abort_.load()) {
        bool seek = false;
        bool read_ahead_now = false;
        {
            std::unique_lock lock(demux_mutex_);
            const auto caught_up = [&] { return read_ahead_later && generation_.load() == generation; };
            if (seek_requested_) {
                seek_requested_ = false;
                seek = true;
            } else if (at_end) {
                demux_wake_.wait(lock, [&] { return seek_requested_ || abort_.load() || caught_up(); });
                if (seek_requested_ || !caught_up()) continue;
                read_ahead_later = false;
                read_ahead_now = true;
            } else if (queues_have_enough()) {
                demux_wake_.wait_for(lock, kQueuesFullWait);
                continue;
            }
        }
        if (read_ahead_now) {
            if (read_next_pass_ahead(generation)) {
                generation += 1;
                at_end = false;
            }
            continue;
        }
        if (seek) {
            generation = generation_.load();
            video_packets_.flush(generation);
            audio_packets_.flush(generation);
            if (!seek_to_start()) {
                seek_failed_.store(true);
                at_end = true;
                continue;
            }
            if (subtitle_codec_) avcodec_flush_buffers(subtitle_codec_.get());
            at_end = false;
            read_ahead_later = false;
            continue;
        }

        const int code = av_read_frame(format, packet.get());
        if (code < 0) {
            if (abort_.load() || code == AVERROR_EXIT) break;
            if (code == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(kQueuesFullWait);
                continue;
            }
            // End of file, or an error that ends a damaged file early.
            if (code != AVERROR_EOF) logs::player().debug("Reading {} stopped: {}", path_, av_error_text(code));
            video_packets_.push(nullptr);
            if (audio_codec_) audio_packets_.push(nullptr);
            if (read_next_pass_ahead(generation)) {
                generation += 1;
                continue;
            }
            read_ahead_later = options_.looping && generation > generation_.load();
            at_end = true;
            continue;
        }
        mark_progress();
        const int index = packet->stream_index;
        if (index == video_stream_ || (index == audio_stream_ && audio_codec_)) {
            PacketPtr queued(av_packet_alloc());
            av_packet_move_ref(queued.get(), packet.get());
            const auto bytes = static_cast<std::size_t>(queued->size);
            const double duration = seconds(queued->duration, input_->format()->streams[index]->time_base);
            (index == video_stream_ ? video_packets_ : audio_packets_).push(std::move(queued), bytes, duration);
        } else if (index == subtitle_stream_) {
            decode_subtitle(*packet, generation);
        }
        av_packet_unref(packet.get());
    }
}

void PlayerViewImpl::decode_subtitle(AVPacket& packet, uint64_t generation) {
    AVSubtitle subtitle{};
    int got = 0;
    if (avcodec_decode_subtitle2(subtitle_codec_.get(), &subtitle, &got, &packet) < 0 || !got) return;
    const AVRational time_base = input_->format()->streams[subtitle_stream_]->time_base;
    double base = 0.0;
    if (subtitle.pts != AV_NOPTS_VALUE) {
        base = static_cast<double>(subtitle.pts) / AV_TIME_BASE - start_time_;
    } else if (packet.pts != AV_NOPTS_VALUE) {
        base = seconds(packet.pts, time_base) - start_time_;
    }
    SubtitleCue cue;
    cue.start = base + subtitle.start_display_time / 1000.0;
    if (subtitle.end_display_time > subtitle.start_display_time &&
        subtitle.end_display_time != std::numeric_limits<uint32_t>::max()) {
        cue.end = base + subtitle.end_display_time / 1000.0;
    } else if (packet.duration > 0) {
        cue.end = base + seconds(packet.duration, time_base);
    } else {
        cue.end = std::numeric_limits<double>::infinity();
    }
    if (bitmap_subtitles_) {
        cue.replaces = true;
        auto image = std::make_shared<SubtitleImage>();
        image->canvas_width = subtitle_codec_->width;
        image->canvas_height = subtitle_codec_->height;
        if (image->canvas_width <= 0 || image->canvas_height <= 0) {
            // DVB's screen without a display definition is a standard-definition one;
            // the others are drawn on the video's own picture.
            const bool dvb = subtitle_codec_->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
            image->canvas_width = dvb ? 720 : stored_width_;
            image->canvas_height = dvb ? 576 : stored_height_;
        }
        for (unsigned i = 0; i < subtitle.num_rects; ++i) {
            if (auto bitmap = subtitle_bitmap(*subtitle.rects[i])) image->bitmaps.push_back(std::move(*bitmap));
        }
        if (!image->bitmaps.empty()) cue.image = std::move(image);
    }
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect& rect = *subtitle.rects[i];
        std::string text;
        if (rect.type == SUBTITLE_ASS && rect.ass) {
            text = ass_event_text(rect.ass);
        } else if (rect.type == SUBTITLE_TEXT && rect.text) {
            text = strip_ass_tags(rect.text);
        }
        if (text.empty()) continue;
        if (!cue.text.empty()) cue.text += '\n';
        cue.text += text;
    }
    avsubtitle_free(&subtitle);
    subtitles_.add(std::move(cue), generation);
}

// --- Video decoder thread ---

void PlayerViewImpl::video_loop() {
    AvFramePtr frame(av_frame_alloc());
    uint64_t codec_generation = 0;
    while (auto item = video_packets_.pop()) {
        if (item->generation < generation_.load()) continue;  // queued before a rewind
        if (item->generation != codec_generation) {
            if (codec_generation != 0) {
                avcodec_flush_buffers(video_codec_.get());
                shown_through_pts_.reset();  // the one-thread decoder showed only the first pass's start
            }
            deinterlacer_->reset();
            codec_generation = item->generation;
            video_next_pts_ = 0.0;
        }
        const AVPacket* packet = item->payload.get();
        if (first_decoder_ && !show_first_picture(packet, codec_generation, *frame)) break;
        const bool go_on = decode_packet(*video_codec_, packet, *frame,
                                         [&](AVFrame& f) { return emit_video_frame(&f, codec_generation); });
        if (!go_on || (!packet && !emit_video_frame(nullptr, codec_generation))) break;
        if (!packet) {  // drained: ready for the next pass
            avcodec_flush_buffers(video_codec_.get());
            video_drained_.store(codec_generation);
            announce_first_picture();  // none came: the kiosk gives up at once
        }
    }
}

// The threaded decoder gives its first picture only once each of its threads
// holds a packet and every picture that may come before it in time has been
// decoded: three to four pictures' work. So the first packet, a key frame, is
// decoded alone on a one-thread decoder, drained at once: the first picture
// costs one picture's decode. The threaded decoder then starts from the same
// packet, and its copy of that picture is dropped.
bool PlayerViewImpl::show_first_picture(const AVPacket* packet, uint64_t generation, AVFrame& frame) {
    const CodecContextPtr decoder = std::move(first_decoder_);
    if (!packet || !(packet->flags & AV_PKT_FLAG_KEY)) return true;
    const auto emit = [&](AVFrame& f) {
        const bool go_on = emit_video_frame(&f, generation, true);
        if (produced_generation_.load() == generation) shown_through_pts_ = video_last_pts_;
        return go_on;
    };
    return decode_packet(*decoder, packet, frame, emit) && decode_packet(*decoder, nullptr, frame, emit);
}

PictureSize PlayerViewImpl::display_size_of(const AVFrame& frame) const {
    const AVRational aspect =
        stream_aspect_.num > 0 && stream_aspect_.den > 0 ? stream_aspect_ : frame.sample_aspect_ratio;
    return display_size(frame.width, frame.height, {aspect.num, aspect.den}, rotation_);
}

PictureSize PlayerViewImpl::converted_size(int width, int height, PictureSize display) const {
    const bool sideways = rotation_ == 90 || rotation_ == 270;
    // Never larger than the shape shown; a shape beyond the picture limits
    // (a wide pixel on a large picture) is left to the screen to stretch.
    PictureSize bound = display;
    if (!check_picture_size(display.width, display.height)) {
        bound = sideways ? PictureSize{height, width} : PictureSize{width, height};
    }
    PictureSize shown = bound;
    if (options_.shown_size) {
        const PictureSize wanted = options_.shown_size(display.width, display.height);
        shown = {std::clamp(wanted.width, 1, bound.width), std::clamp(wanted.height, 1, bound.height)};
        // A software renderer copies a picture of the size shown but draws
        // any other as a shaded quad, several times the decode's cost: BGRA
        // pictures are enlarged here too, up to a 4K picture's pixels (what a
        // 4K video already holds). The screen's shader scales YUV ones.
        constexpr int64_t kMostEnlargedPixels = int64_t{4096} * 2160;
        if (options_.pictures == PictureKind::Bgra && wanted.width >= 1 && wanted.height >= 1 &&
            int64_t{wanted.width} * wanted.height <= kMostEnlargedPixels) {
            shown = {std::max(shown.width, wanted.width), std::max(shown.height, wanted.height)};
        }
    }
    return sideways ? PictureSize{shown.height, shown.width} : shown;
}

bool PlayerViewImpl::emit_video_frame(AVFrame* frame, uint64_t generation, bool alone) {
    const auto emit = [&](AVFrame& picture, AVRational time_base) {
        return emit_picture(picture, time_base, generation);
    };
    if (frame && !deinterlacer_->wants(*frame)) return emit_picture(*frame, video_time_base_, generation);
    return alone ? deinterlacer_->first_field(*frame, emit) : deinterlacer_->filter(frame, emit);
}

bool PlayerViewImpl::emit_picture(AVFrame& frame, AVRational time_base, uint64_t generation) {
    if (generation < generation_.load()) return !abort_.load();
    const double pts = frame.best_effort_timestamp != AV_NOPTS_VALUE
                           ? seconds(frame.best_effort_timestamp, time_base) - start_time_
                           : video_next_pts_;
    const double duration = frame.pkt_duration > 0 ? seconds(frame.pkt_duration, time_base) : frame_duration_;
    video_next_pts_ = pts + duration;
    if (shown_through_pts_ && pts <= *shown_through_pts_) return true;  // the one-thread decoder's already

    if (frame.width <= 0 || frame.height <= 0 || !check_picture_size(frame.width, frame.height)) return true;
    // Each converted picture is 8 MB at 1080p and 33 MB at 2160p, and a
    // decoded one held here keeps the decoder's buffer: take one only when
    // the queue can take it.
    if (!frames_.wait_for_room()) return false;
    const PictureSize display = display_size_of(frame);
    const PictureSize size = converted_size(frame.width, frame.height, display);
    auto out = options_.pictures == PictureKind::Yuv ? converter_.to_yuv(frame, size.width, size.height, rotation_)
                                                     : converter_.to_bgra(frame, size.width, size.height, rotation_);
    if (!out) return true;  // a picture format we cannot convert: skip the frame

    out->display_width = display.width;
    out->display_height = display.height;
    out->pts = pts;
    out->duration = duration;
    out->generation = generation;
    out->sequence = next_frame_sequence_.fetch_add(1);
    video_last_pts_ = pts;
    produced_generation_.store(generation);
    mark_progress();
    const bool queued = frames_.push(std::move(out));
    if (queued) announce_first_picture();
    return queued;
}

void PlayerViewImpl::announce_first_picture() {
    if (first_picture_announced_ || !options_.on_first_picture) return;
    first_picture_announced_ = true;
    options_.on_first_picture();
}

// --- Audio decoder thread ---

Status PlayerViewImpl::configure_resampler(const AVFrame& frame) {
    AVChannelLayout in_layout{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&in_layout, frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels : 2);
    } else {
        av_channel_layout_copy(&in_layout, &frame.ch_layout);
    }
    if (resampler_ && resampler_format_ == frame.format && resampler_rate_ == frame.sample_rate &&
        av_channel_layout_compare(&in_layout, &resampler_layout_) == 0) {
        av_channel_layout_uninit(&in_layout);
        return {};
    }
    AVChannelLayout out_layout{};
    av_channel_layout_default(&out_layout, out_channels_);
    SwrContext* context = nullptr;
    int code = swr_alloc_set_opts2(&context, &out_layout, AV_SAMPLE_FMT_FLT, out_rate_, &in_layout,
                                   static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    SwrPtr resampler(context);
    if (code >= 0) code = swr_init(context);
    av_channel_layout_uninit(&out_layout);
    if (code < 0) {
        av_channel_layout_uninit(&in_layout);
        return Error::make("Cannot convert the sound for the audio device", av_error_text(code));
    }
    resampler_ = std::move(resampler);
    av_channel_layout_uninit(&resampler_layout_);
    resampler_layout_ = in_layout;
    resampler_format_ = frame.format;
    resampler_rate_ = frame.sample_rate;
    return {};
}

void PlayerViewImpl::audio_loop() {
    AvFramePtr frame(av_frame_alloc());
    uint64_t codec_generation = 0;
    while (auto item = audio_packets_.pop()) {
        if (item->generation < generation_.load()) continue;
        if (item->generation != codec_generation) {
            if (codec_generation != 0) {
                avcodec_flush_buffers(audio_codec_.get());
                if (resampler_) swr_init(resampler_.get());  // drop sound held back from before the rewind
            }
            codec_generation = item->generation;
            audio_next_pts_ = 0.0;
        }
        const AVPacket* packet = item->payload.get();
        const bool go_on = decode_packet(*audio_codec_, packet, *frame,
                                         [&](AVFrame& f) { return emit_audio_frame(f, codec_generation); });
        if (!go_on) break;
        if (!packet) {
            avcodec_flush_buffers(audio_codec_.get());
            audio_drained_.store(codec_generation);
        }
    }
}

bool PlayerViewImpl::emit_audio_frame(AVFrame& frame, uint64_t generation) {
    if (generation < generation_.load()) return !abort_.load();
    if (frame.sample_rate <= 0 || frame.nb_samples <= 0) return true;
    if (auto status = configure_resampler(frame); !status) {
        logs::player().debug("{}: {}", status.error().message, status.error().cause);
        return true;
    }
    const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (capacity <= 0) return true;
    resampled_.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(out_channels_));
    const double held_back = static_cast<double>(swr_get_delay(resampler_.get(), out_rate_)) / out_rate_;
    auto* out = reinterpret_cast<uint8_t*>(resampled_.data());
    const int converted = swr_convert(resampler_.get(), &out, capacity,
                                      const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted <= 0) return true;
    const AVRational time_base = audio_time_base_;
    const double pts = frame.best_effort_timestamp != AV_NOPTS_VALUE
                           ? seconds(frame.best_effort_timestamp, time_base) - start_time_ - held_back
                           : audio_next_pts_;
    audio_next_pts_ = pts + static_cast<double>(converted) / out_rate_;
    mark_progress();
    int kept = converted;
    if (audio_end_ && audio_next_pts_ > *audio_end_ && pts < *audio_end_ + kAudioPaddingAtMost) {
        // The last frame's padding is silence the file does not count: played,
        // it is a gap at every loop point.
        kept = std::clamp(static_cast<int>(std::lround((*audio_end_ - pts) * out_rate_)), 0, converted);
    }
    if (kept == 0) return true;
    return write_audio(resampled_.data(), kept, pts, generation);
}

bool PlayerViewImpl::write_audio(const float* samples, int frames, double pts, uint64_t generation) {
    int done = 0;
    while (done < frames) {
        AudioBlock* block = nullptr;
        while (!(block = ring_->writable())) {
            if (abort_.load()) return false;
            if (generation < generation_.load()) return true;  // stale sound is not worth waiting for
            if (!output_alive(steady_now())) return true;      // nobody plays it: don't stall the demuxer
            std::this_thread::sleep_for(kRingFullWait);
        }
        const int n = std::min(frames - done, ring_->block_frames());
        std::memcpy(block->samples.data(), samples + static_cast<std::ptrdiff_t>(done) * out_channels_,
                    static_cast<std::size_t>(n * out_channels_) * sizeof(float));
        block->frames = n;
        block->pts = pts + static_cast<double>(done) / out_rate_;
        block->generation = generation;
        ring_->commit();
        done += n;
    }
    return true;
}

// --- Audio device thread: no locks waited for, no allocation, no logging. ---

void PlayerViewImpl::mix(float* out, int frames) {
    const auto now = steady_now();
    last_callback_ns_.store(steady_nanos(now));
    if (!playing_.load()) {
        std::memset(out, 0, static_cast<std::size_t>(frames * out_channels_) * sizeof(float));
        return;
    }
    const uint64_t generation = generation_.load();
    if (pictures_started_.load() != generation && video_drained_.load() < generation && sound_through_ != generation) {
        // Sound waits for the first picture, so a slow video decoder start does
        // not begin with a run of late, dropped pictures.
        std::memset(out, 0, static_cast<std::size_t>(frames * out_channels_) * sizeof(float));
        return;
    }
    MixedAudio mixed = ring_->read(out, frames, generation, options_.volume);
    uint64_t clock_generation = generation;
    const uint64_t next = generation + 1;
    if (mixed.frames < frames && sound_follows_.load() == next) {
        // A loop read ahead: its sound follows this pass's last sample in
        // the same buffer, as it follows in the file; the pictures catch up
        // with it once the kiosk takes the end.
        float* rest = out + static_cast<std::ptrdiff_t>(mixed.frames) * out_channels_;
        const MixedAudio more = ring_->read(rest, frames - mixed.frames, next, options_.volume);
        if (more.frames > 0) {
            sound_through_ = next;
            clock_generation = next;
            mixed.frames += more.frames;
            mixed.end_pts = more.end_pts;
        }
    }
    if (mixed.frames == 0) return;
    last_progress_ns_.store(steady_nanos(now));
    if (mixed.end_pts) {
        // What the device plays at `now` is behind this buffer by what it still holds.
        const double buffer_start = *mixed.end_pts - static_cast<double>(mixed.frames) / out_rate_;
        audio_clock_.try_set(buffer_start - sink_->buffered_seconds(), clock_generation, now);
    }
}

}  // namespace tessivo
