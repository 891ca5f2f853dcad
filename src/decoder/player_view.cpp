#include <chrono>
#include <cmath>

#include "common/logging.h"
#include "decoder/frame_rotation.h"
#include "decoder/player_view_ffmpeg.h"
#include "decoder/player_view_impl.h"
#include "os/memory_tuning.h"
#include "player/display_size.h"

namespace tessivo {
namespace {

constexpr auto kPollWhileEmpty = std::chrono::milliseconds(10);  // next picture not decoded yet

// Text the panel writes, or pictures it lays over the video.
bool is_shown_subtitle(AVCodecID id) {
    const auto* descriptor = avcodec_descriptor_get(id);
    return descriptor && (descriptor->props & (AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB));
}

}  // namespace

int64_t steady_nanos(Instant at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

PlayerViewImpl::PlayerViewImpl(std::string path, PlayerOptions options) : path_(std::move(path)), options_(options) {}

PlayerViewImpl::~PlayerViewImpl() {
    playing_.store(false);
    join_workers();
    if (sink_) sink_->set_mixer({});  // the callback no longer sees this view after this
    av_channel_layout_uninit(&resampler_layout_);
    if (frames_shown_ > 0 || frames_dropped_ > 0) {
        logs::player().debug("Playback statistics: {} frames shown, {} dropped", frames_shown_, frames_dropped_);
    }
}

Status PlayerViewImpl::open() {
    route_ffmpeg_log();
    auto input = MediaInput::open(path_, options_.open_timeout_seconds);
    if (!input) return input.error();
    input_ = std::move(input.value());
    AVFormatContext* format = input_->format();

    const AVCodec* codec = nullptr;
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (video == AVERROR_DECODER_NOT_FOUND) {  // a video stream, but none this build decodes
        const int undecodable = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (undecodable >= 0) return Error::make(no_decoder_text(format->streams[undecodable]->codecpar->codec_id));
    }
    if (video < 0 || (format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        return Error::make("No video stream");
    }
    const AVStream& stream = *format->streams[video];
    if (auto size = check_picture_size(stream.codecpar->width, stream.codecpar->height); !size) return size.error();
    auto decoder = open_stream_decoder(stream, codec, true);
    if (!decoder) return decoder.error();
    video_codec_ = std::move(decoder.value());
    if (auto alone = open_stream_decoder(stream, codec, false)) first_decoder_ = std::move(alone.value());
    video_stream_ = video;
    video_time_base_ = stream.time_base;
    if (video_codec_->width <= 0 || video_codec_->height <= 0) return Error::make("Video has no picture size");

    rotation_ = upright_rotation(stream);
    // The container's pixel shape holds over the pictures' own (as in other
    // players); until the first picture comes, the codec's header gives theirs.
    stream_aspect_ = stream.sample_aspect_ratio;
    const AVRational aspect = av_guess_sample_aspect_ratio(format, format->streams[video], nullptr);
    const PictureSize shown =
        display_size(video_codec_->width, video_codec_->height, {aspect.num, aspect.den}, rotation_);
    display_width_ = shown.width;
    display_height_ = shown.height;
    if (format->start_time != AV_NOPTS_VALUE) start_time_ = static_cast<double>(format->start_time) / AV_TIME_BASE;
    const AVRational rate = av_guess_frame_rate(format, format->streams[video], nullptr);
    if (rate.num > 0 && rate.den > 0) frame_duration_ = av_q2d(av_inv_q(rate));
    deinterlacer_ = std::make_unique<Deinterlacer>(stream.time_base, rate, stream.codecpar->field_order);

    const int subtitle = av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, video, nullptr, 0);
    if (subtitle >= 0 && is_shown_subtitle(format->streams[subtitle]->codecpar->codec_id)) {
        auto subtitle_decoder = open_stream_decoder(*format->streams[subtitle], nullptr, false);
        if (subtitle_decoder) {  // subtitles are a nicety: a video plays without them
            subtitle_codec_ = std::move(subtitle_decoder.value());
            subtitle_stream_ = subtitle;
            const auto* descriptor = avcodec_descriptor_get(subtitle_codec_->codec_id);
            bitmap_subtitles_ = descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
        }
    }
    stored_width_ = video_codec_->width;
    stored_height_ = video_codec_->height;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        if (index != video_stream_ && index != subtitle_stream_) format->streams[i]->discard = AVDISCARD_ALL;
    }
    return {};
}

Status PlayerViewImpl::attach_audio(AudioSink& sink) {
    if (running_) return Error::make("Audio must be attached before playback starts");
    AVFormatContext* format = input_->format();
    const AVCodec* codec = nullptr;
    const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video_stream_, &codec, 0);
    if (audio == AVERROR_STREAM_NOT_FOUND) return {};  // a silent video
    // Sound that cannot be decoded does not cost the picture: it plays in silence.
    const auto without_sound = [&](const Error& why) -> Status {
        const int named = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video_stream_, nullptr, 0);
        const std::string name = named >= 0 ? codec_name(*format->streams[named]->codecpar) : "unknown";
        logs::player().warn("Cannot play the sound of {} (audio codec {}: {}); playing the picture without sound",
                            path_, name, why.detailed());
        return {};
    };
    if (audio == AVERROR_DECODER_NOT_FOUND) {
        const int named = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video_stream_, nullptr, 0);
        if (named >= 0) return without_sound(Error::make(no_decoder_text(format->streams[named]->codecpar->codec_id)));
    }
    if (audio < 0) return without_sound(Error::make("no decoder", av_error_text(audio)));
    auto decoder = open_stream_decoder(*format->streams[audio], codec, false);
    if (!decoder) return without_sound(decoder.error());

    const AudioSpec spec = sink.spec();
    if (spec.sample_rate <= 0 || spec.channels <= 0) return Error::make("Unusable audio device format");
    out_rate_ = spec.sample_rate;
    out_channels_ = spec.channels;
    audio_codec_ = std::move(decoder.value());
    audio_stream_ = audio;
    audio_time_base_ = format->streams[audio]->time_base;
    // A length guessed from the bit rate does not say where the sound ends.
    if (const AVStream* stream = format->streams[audio];
        stream->duration > 0 && format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        audio_end_ = static_cast<double>(first + stream->duration) * av_q2d(audio_time_base_) - start_time_;
    }
    format->streams[audio]->discard = AVDISCARD_DEFAULT;
    ring_ = std::make_unique<AudioRing>(kAudioBlocks, kAudioBlockFrames, out_channels_, out_rate_);

    // Check now that the decoder's sound can be converted, so a failure is
    // reported here rather than on the audio thread. A decoder that learns its
    // sample format only from the first packet (none probed) is checked there.
    if (audio_codec_->sample_fmt != AV_SAMPLE_FMT_NONE) {
        if (auto status = check_resampler(); !status) {
            audio_codec_.reset();
            audio_stream_ = -1;
            ring_.reset();
            format->streams[audio]->discard = AVDISCARD_ALL;
            return without_sound(status.error());
        }
    }

    sink_ = &sink;
    sink.set_mixer([this](float* out, int frames) { mix(out, frames); });
    sink.resume();
    return {};
}

Status PlayerViewImpl::check_resampler() {
    AvFramePtr probe(av_frame_alloc());
    probe->format = audio_codec_->sample_fmt;
    probe->sample_rate = audio_codec_->sample_rate;
    av_channel_layout_copy(&probe->ch_layout, &audio_codec_->ch_layout);
    return configure_resampler(*probe);
}

// Once per view: a view is not started again after stop().
void PlayerViewImpl::start() {
    if (running_) return;
    const auto now = steady_now();
    const uint64_t generation = generation_.load();
    video_packets_.flush(generation);
    audio_packets_.flush(generation);
    subtitles_.clear(generation);
    last_callback_ns_.store(steady_nanos(now));
    mark_progress();
    state_ = ViewState::Playing;
    playing_.store(true);
    running_ = true;
    demux_thread_ = std::thread([this] { demux_loop(); });
    video_thread_ = std::thread([this] { video_loop(); });
    if (audio_codec_) audio_thread_ = std::thread([this] { audio_loop(); });
}

void PlayerViewImpl::join_workers() {
    abort_.store(true);
    if (input_) input_->abort();
    video_packets_.abort();
    audio_packets_.abort();
    frames_.abort();
    {
        std::lock_guard lock(demux_mutex_);  // so the demuxer cannot miss the wake-up
    }
    demux_wake_.notify_all();
    for (auto* thread : {&demux_thread_, &video_thread_, &audio_thread_}) {
        if (thread->joinable()) thread->join();
    }
    running_ = false;
}

void PlayerViewImpl::stop() {
    playing_.store(false);
    state_ = ViewState::Stopped;
}

void PlayerViewImpl::mark_progress() { last_progress_ns_.store(steady_nanos(steady_now())); }

bool PlayerViewImpl::output_alive(Instant now) const {
    const double silent_for = static_cast<double>(steady_nanos(now) - last_callback_ns_.load()) / 1e9;
    return silent_for <= kAudioOutputTimeout;
}

PresentationClocks PlayerViewImpl::clocks(uint64_t generation, Instant now) const {
    PresentationClocks clocks;
    clocks.generation = generation;
    clocks.wall = external_clock_;
    if (ring_) {
        clocks.sound = audio_clock_.get();
        clocks.sound_done = audio_drained_.load() >= generation && (ring_->drained(generation) || !output_alive(now));
    }
    return clocks;
}

std::optional<double> PlayerViewImpl::position(Instant now) const {
    return presentation_position(clocks(generation_.load(), now), now);
}

void PlayerViewImpl::follow_sound(Instant now) {
    if (!ring_) return;
    const uint64_t generation = generation_.load();
    const MediaClock sound = audio_clock_.get();
    if (!clock_fresh(sound, now, kAudioClockMaxAge)) return;
    if (const auto at = clock_at(sound, generation, now)) set_clock_at(external_clock_, *at, generation, now);
}

QueueHead PlayerViewImpl::with_source(QueueHead head, bool drained, Instant now) const {
    head.drained = drained;
    head.stalled = stalled(now);
    head.lost = seek_failed_.load();
    return head;
}

QueueHead PlayerViewImpl::look_at_queue(uint64_t generation, Instant now) {
    const bool drained = video_drained_.load() >= generation;  // before the queue: then all it had is queued
    return with_source(frames_.look(generation), drained, now);
}

QueueHead PlayerViewImpl::peek_at_queue(uint64_t generation, Instant now) const {
    const bool drained = video_drained_.load() >= generation;
    return with_source(frames_.peek(generation), drained, now);
}

bool PlayerViewImpl::stalled(Instant now) const {
    const double idle = static_cast<double>(steady_nanos(now) - last_progress_ns_.load()) / 1e9;
    return idle > options_.stall_timeout_seconds;
}

void PlayerViewImpl::update_end(Instant now) {
    if (state_ != ViewState::Playing) return;
    follow_sound(now);
    const uint64_t generation = generation_.load();
    const auto decision =
        next_presentation(presentation_, peek_at_queue(generation, now), clocks(generation, now), now);
    if (decision.step == PresentationStep::End) state_ = ViewState::EndOfStream;  // latched until take_end()
}

FirstPicture PlayerViewImpl::first_picture() const {
    const uint64_t generation = generation_.load();
    // Read before the queue: a decoder that drained has queued all it had.
    const bool gave_up = state_ != ViewState::Playing || video_drained_.load() >= generation || seek_failed_.load() ||
                         stalled(steady_now());
    if (frames_.next_pts(generation)) return FirstPicture::Ready;
    return gave_up ? FirstPicture::None : FirstPicture::Pending;
}

void PlayerViewImpl::start_clock(const PresentationDecision& decision, uint64_t generation, Instant now) {
    set_clock_at(external_clock_, decision.position, generation, now);
    pictures_started_.store(generation);  // sound starts with the clock
}

std::shared_ptr<const VideoFrame> PlayerViewImpl::take_due_frame(Instant now) {
    if (state_ != ViewState::Playing) return nullptr;
    const uint64_t generation = generation_.load();
    follow_sound(now);
    std::size_t dropped = 0;
    for (;;) {
        const auto decision =
            next_presentation(presentation_, look_at_queue(generation, now), clocks(generation, now), now);
        switch (decision.step) {
            case PresentationStep::StartClock: start_clock(decision, generation, now); continue;
            case PresentationStep::Drop:
                frames_.drop_head(generation);
                ++dropped;
                continue;
            case PresentationStep::End: state_ = ViewState::EndOfStream; return nullptr;  // latched until take_end()
            case PresentationStep::Wait: return nullptr;
            case PresentationStep::Show: break;
        }
        auto shown = frames_.take_head(generation);
        if (!shown) return nullptr;  // cleared meanwhile: the view is going
        show(*shown, decision, dropped);
        presentation_ = after_showing(presentation_, shown->pts, shown->duration, now);
        // The clock (and with it the sound) starts with the first picture
        // when nothing holds it back, not a frame later: a loop's sound
        // would wait that frame.
        const auto after =
            next_presentation(presentation_, peek_at_queue(generation, now), clocks(generation, now), now);
        if (after.step == PresentationStep::StartClock) start_clock(after, generation, now);
        update_end(now);
        return shown;
    }
}

void PlayerViewImpl::show(const VideoFrame& picture, const PresentationDecision& decision, std::size_t dropped) {
    frames_dropped_ += dropped;
    if (dropped > 0) logs::player().debug("Dropped {} late frame(s) at {:.3f} s", dropped, decision.position);
    if (frames_.capacity() < kVideoFrameQueueWhenBehind && (dropped > 0 || decision.behind)) {
        frames_.grow_to(kVideoFrameQueueWhenBehind);
        logs::player().debug("Pictures came late at {:.3f} s: keeping {} ready from now on", decision.position,
                             kVideoFrameQueueWhenBehind);
    }
    if (picture.display_width > 0 && picture.display_height > 0) {
        display_width_ = picture.display_width;  // a picture may change its pixel shape
        display_height_ = picture.display_height;
    }
    ++frames_shown_;
    mark_progress();
}

std::optional<Instant> PlayerViewImpl::next_frame_due(Instant now) const {
    if (state_ == ViewState::EndOfStream) return now;  // the kiosk should take the end at once
    if (state_ != ViewState::Playing) return std::nullopt;
    const uint64_t generation = generation_.load();
    const auto decision =
        next_presentation(presentation_, peek_at_queue(generation, now), clocks(generation, now), now);
    if (decision.step != PresentationStep::Wait) return now;
    return decision.until.value_or(now + kPollWhileEmpty);
}

std::string PlayerViewImpl::subtitle_text(Instant now) const {
    if (!subtitle_codec_ || state_ == ViewState::Stopped) return {};
    const auto at = position(now);
    if (!at) return {};
    return subtitles_.text_at(*at, generation_.load());
}

std::vector<std::shared_ptr<const SubtitleImage>> PlayerViewImpl::subtitle_images(Instant now) const {
    if (!subtitle_codec_ || state_ == ViewState::Stopped) return {};
    const auto at = position(now);
    if (!at) return {};
    return subtitles_.images_at(*at, generation_.load());
}

bool PlayerViewImpl::take_end() {
    update_end(steady_now());
    if (state_ != ViewState::EndOfStream) return false;
    const bool can_loop = options_.looping && !seek_failed_.load() && input_->seekable() &&
                          produced_generation_.load() >= generation_.load();
    if (can_loop) {
        rewind();
    } else {
        // Nothing more will come (no loop, no pictures this pass, or no way
        // back): stay ended instead of spinning.
        state_ = ViewState::Stopped;
        playing_.store(false);
    }
    return true;
}

void PlayerViewImpl::rewind() {
    bool read_ahead = false;
    uint64_t generation = 0;
    {
        std::lock_guard lock(demux_mutex_);
        generation = generation_.fetch_add(1) + 1;
        read_ahead = read_ahead_ == generation;
        seek_requested_ = !read_ahead;
    }
    // What the next pass has queued already plays on; anything older goes
    // as the queue is looked at.
    if (!read_ahead) frames_.clear();
    subtitles_.clear(generation);
    external_clock_ = {};
    presentation_ = {};
    demux_wake_.notify_all();  // to seek, or to read the pass after the one read ahead
    mark_progress();
    state_ = ViewState::Playing;
}

// --- The UI thread's handle. ---

namespace {

class FfmpegPlayerView final : public PlayerView {
public:
    explicit FfmpegPlayerView(std::unique_ptr<PlayerViewImpl> impl) : impl_(std::move(impl)) {}
    ~FfmpegPlayerView() override {
        impl_.reset();
        const std::size_t free_bytes = return_surplus_memory();
        logs::player().debug("Free heap after the video: {} MiB", free_bytes >> 20);
    }

    Status attach_audio(AudioSink& sink) override { return impl_->attach_audio(sink); }
    void start() override { impl_->start(); }
    void stop() override { impl_->stop(); }
    ViewState state() const override { return impl_->state(); }
    FirstPicture first_picture() const override { return impl_->first_picture(); }
    float width() const override { return impl_->width(); }
    float height() const override { return impl_->height(); }
    std::optional<Instant> next_frame_due(Instant now) const override { return impl_->next_frame_due(now); }
    std::string subtitle_text(Instant now) const override { return impl_->subtitle_text(now); }
    std::vector<std::shared_ptr<const SubtitleImage>> subtitle_images(Instant now) const override {
        return impl_->subtitle_images(now);
    }
    std::shared_ptr<const VideoFrame> take_due_frame(Instant now) override { return impl_->take_due_frame(now); }
    bool take_end() override { return impl_->take_end(); }
    uint64_t frames_dropped() const override { return impl_->frames_dropped(); }

private:
    std::unique_ptr<PlayerViewImpl> impl_;
};

}  // namespace

Result<std::unique_ptr<PlayerView>> open_player_view(const std::string& path, const PlayerOptions& options) {
    auto impl = std::make_unique<PlayerViewImpl>(path, options);
    if (auto status = impl->open(); !status) return status.error();
    return std::unique_ptr<PlayerView>(std::make_unique<FfmpegPlayerView>(std::move(impl)));
}

}  // namespace tessivo
