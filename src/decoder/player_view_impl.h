#pragma once
// Inside of a PlayerView. Threads: the UI thread (every public call), the
// demux thread, one decoder thread per played stream and the audio device's
// callback. Below, each group of fields says who may touch it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "decoder/deinterlacer.h"
#include "decoder/ffmpeg_support.h"
#include "decoder/media_input.h"
#include "decoder/picture_converter.h"
#include "player/audio_ring.h"
#include "player/frame_pool.h"
#include "player/frame_queue.h"
#include "player/media_clock.h"
#include "player/next_presentation.h"
#include "player/serial_queue.h"
#include "player/subtitle_track.h"
#include "player/video_player.h"

namespace tessivo {

// Tuning, each chosen for small-machine playback of local files.
// Pictures for the UI, the one it uploads included (8 MB each at 1080p in
// BGRA). One is enough while the decoder converts each picture well within a
// frame's time; once a picture comes late, the video keeps two ready, as a
// busy machine would otherwise drop pictures of a 4K video.
inline constexpr std::size_t kVideoFrameQueue = 1;
inline constexpr std::size_t kVideoFrameQueueWhenBehind = 2;
inline constexpr std::size_t kMaxQueuedBytes = 15u << 20;  // demuxer pauses above this in all queues
inline constexpr std::size_t kEnoughPackets = 25;          // ...or when each queue holds this many
inline constexpr double kEnoughQueuedSeconds = 1.0;        // ...covering at least this much time
inline constexpr int kAudioBlockFrames = 1024;             // one device buffer at 44.1 kHz
inline constexpr std::size_t kAudioBlocks = 48;            // about 1.1 s of decoded sound
inline constexpr double kAudioOutputTimeout = 0.5;         // no device callback for this long: output is gone

// A queued packet; null marks the end of the stream for its generation.
using PacketQueue = SerialQueue<PacketPtr>;

class PlayerViewImpl {
public:
    PlayerViewImpl(std::string path, PlayerOptions options);
    ~PlayerViewImpl();

    Status open();
    Status attach_audio(AudioSink& sink);
    void start();
    void stop();
    ViewState state() const { return state_; }
    FirstPicture first_picture() const;
    float width() const { return static_cast<float>(display_width_); }
    float height() const { return static_cast<float>(display_height_); }
    std::optional<Instant> next_frame_due(Instant now) const;
    std::string subtitle_text(Instant now) const;
    std::vector<std::shared_ptr<const SubtitleImage>> subtitle_images(Instant now) const;
    std::shared_ptr<const VideoFrame> take_due_frame(Instant now);
    bool take_end();
    uint64_t frames_dropped() const { return frames_dropped_; }

private:
    // UI thread.
    void update_end(Instant now);
    PresentationClocks clocks(uint64_t generation, Instant now) const;
    // The queue's head with the decoder's and the source's flags. Looking
    // frees the place of the picture handed out last; peeking changes nothing.
    QueueHead look_at_queue(uint64_t generation, Instant now);
    QueueHead peek_at_queue(uint64_t generation, Instant now) const;
    QueueHead with_source(QueueHead head, bool drained, Instant now) const;
    void start_clock(const PresentationDecision& decision, uint64_t generation, Instant now);
    // Bookkeeping for a picture going on screen after `dropped` late ones.
    void show(const VideoFrame& picture, const PresentationDecision& decision, std::size_t dropped);
    std::optional<double> position(Instant now) const;
    // Keeps the wall clock in step with the sound, so a stalled device hands over smoothly.
    void follow_sound(Instant now);
    void rewind();
    void join_workers();
    void mark_progress();
    bool stalled(Instant now) const;
    bool output_alive(Instant now) const;

    // Worker threads.
    void demux_loop();
    // At the end of pass `generation`: goes back to the start and queues the
    // next pass behind it, so a loop plays on without a gap. False when the
    // view does not loop this way (then the rewind seeks).
    bool read_next_pass_ahead(uint64_t generation);
    bool queues_have_enough() const;
    void decode_subtitle(AVPacket& packet, uint64_t generation);
    void video_loop();
    // Through the deinterlacer when the stream is interlaced; null: drain it.
    // `alone`: no other picture follows soon (the first of a pass).
    bool emit_video_frame(AVFrame* frame, uint64_t generation, bool alone = false);
    bool emit_picture(AVFrame& frame, AVRational time_base, uint64_t generation);
    void announce_first_picture();
    // Decodes the first packet alone; false when the view is going.
    bool show_first_picture(const AVPacket* packet, uint64_t generation, AVFrame& frame);
    // The shape `frame` is shown at: its pixel shape corrected, rotation applied.
    PictureSize display_size_of(const AVFrame& frame) const;
    // The size a decoded picture of this size (as stored, before rotation)
    // shown at `display` is converted to.
    PictureSize converted_size(int width, int height, PictureSize display) const;
    void audio_loop();
    bool emit_audio_frame(AVFrame& frame, uint64_t generation);
    bool write_audio(const float* samples, int frames, double pts, uint64_t generation);
    Status configure_resampler(const AVFrame& frame);
    Status check_resampler();  // for the decoder's own sample format, before playback
    bool seek_to_start();

    // Audio thread.
    void mix(float* out, int frames);

    // --- Fixed once open() and attach_audio() returned; read by every thread. ---
    const std::string path_;
    const PlayerOptions options_;
    std::unique_ptr<MediaInput> input_;  // format context: demux thread while running, UI thread otherwise
    int video_stream_ = -1;
    int audio_stream_ = -1;
    int subtitle_stream_ = -1;
    CodecContextPtr video_codec_;     // video thread while running
    CodecContextPtr first_decoder_;   // one thread, for the first picture only: video thread while running
    CodecContextPtr audio_codec_;     // audio thread while running
    CodecContextPtr subtitle_codec_;  // demux thread while running

    std::unique_ptr<Deinterlacer> deinterlacer_;  // video thread while running
    // Copied at open: the demuxer may grow the format's stream table (MPEG-TS
    // adds streams as it meets them) while the decoders run.
    AVRational video_time_base_{0, 1};
    AVRational audio_time_base_{0, 1};
    std::optional<double> audio_end_;  // where the sound stream says it ends; beyond: the encoder's padding
    double start_time_ = 0.0;          // seconds; subtracted so that pts start near 0
    double frame_duration_ = 1.0 / 25.0;
    int rotation_ = 0;
    AVRational stream_aspect_{0, 1};  // the container's pixel shape; 0:1 when it gives none
    bool bitmap_subtitles_ = false;   // the subtitle track is pictures, not text
    int stored_width_ = 0;            // of the pictures as decoded, for subtitles drawn on them
    int stored_height_ = 0;
    AudioSink* sink_ = nullptr;
    int out_rate_ = 44100;
    int out_channels_ = 2;
    std::unique_ptr<AudioRing> ring_;  // producer: audio thread; consumer: device callback

    // --- Owned by one worker thread while running (UI thread while stopped). ---
    double video_next_pts_ = 0.0;              // video thread
    double video_last_pts_ = 0.0;              // video thread: of the newest picture handed out
    std::optional<double> shown_through_pts_;  // video thread: pictures up to here came from first_decoder_
    bool first_picture_announced_ = false;     // video thread
    SwrPtr resampler_;                         // audio thread
    AVChannelLayout resampler_layout_{};
    int resampler_rate_ = 0;
    int resampler_format_ = -1;
    std::vector<float> resampled_;  // audio thread
    double audio_next_pts_ = 0.0;   // audio thread
    uint64_t sound_through_ = 0;    // device callback: the pass its sound went on into from the one before

    // --- Shared between threads: atomics or their own locks. ---
    std::atomic<uint64_t> generation_{1};           // written by the UI thread only
    std::atomic<bool> abort_{false};                // written by the UI thread only
    std::atomic<bool> playing_{false};              // the callback plays silence unless set
    std::atomic<uint64_t> pictures_started_{0};     // generation whose presentation clock has started
    std::atomic<uint64_t> video_drained_{0};        // last generation the video decoder drained to its end
    std::atomic<uint64_t> audio_drained_{0};        // the same for sound
    std::atomic<uint64_t> produced_generation_{0};  // generation of the newest decoded picture
    std::atomic<bool> seek_failed_{false};          // a rewind could not seek: nothing more will come
    std::atomic<int64_t> last_progress_ns_{0};      // steady clock of the last packet, frame or sound
    std::atomic<int64_t> last_callback_ns_{0};      // steady clock of the last device callback
    std::atomic<uint64_t> next_frame_sequence_{1};
    std::mutex demux_mutex_;  // guards seek_requested_ and read_ahead_
    std::condition_variable demux_wake_;
    bool seek_requested_ = false;
    // The generation of the next pass, when the demuxer went back to the
    // start at the end of a looping one and reads it already: the rewind
    // then takes up what is queued instead of seeking.
    uint64_t read_ahead_ = 0;
    // The same generation, for the device callback: the sound goes on into
    // that pass as soon as the one before is played out.
    std::atomic<uint64_t> sound_follows_{0};
    PacketQueue video_packets_;
    PacketQueue audio_packets_;
    FrameQueue frames_{kVideoFrameQueue};
    SubtitleTrack subtitles_;
    SharedClock audio_clock_;
    std::shared_ptr<FramePool> pool_ = std::make_shared<FramePool>();
    PictureConverter converter_{pool_};  // video thread

    // --- UI thread only. ---
    ViewState state_ = ViewState::Stopped;  // EndOfStream: an end waits for take_end()
    bool running_ = false;
    MediaClock external_clock_;
    PresentationState presentation_;  // of the current pass; pictures_started_ tells the sound
    uint64_t frames_shown_ = 0;       // for the statistics logged when the view goes
    uint64_t frames_dropped_ = 0;     // due frames skipped as late in favour of a newer one
    int display_width_ = 0;           // of the picture shown last (before it, from the stream's header)
    int display_height_ = 0;

    // --- Threads last: they start after, and are joined before, everything above. ---
    std::thread demux_thread_;
    std::thread video_thread_;
    std::thread audio_thread_;
};

int64_t steady_nanos(Instant at);

}  // namespace tessivo
