#pragma once
// The kiosk's single playback slot: the audio output and at most one open video.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "player/audio_sink.h"
#include "player/subtitle_image.h"
#include "player/video_frame.h"

namespace tessivo {

// Of a started view: Ready once its first picture can be shown, None when
// none will come (it ended or gave up before any), Pending meanwhile.
enum class FirstPicture : uint8_t { Pending, Ready, None };

// Playing; EndOfStream: an end was noticed and waits for take_end(); Stopped:
// stopped, or ended with nothing more to come (no picture this pass, a source
// that cannot be rewound).
enum class ViewState : uint8_t { Stopped, EndOfStream, Playing };

struct PictureSize {
    int width = 0;
    int height = 0;
};

// Tuning of a view.
struct PlayerOptions {
    double open_timeout_seconds = 5.0;   // a source that stalls while opening fails
    double stall_timeout_seconds = 5.0;  // no packet, frame or sound for this long: ended
    // The view's own scale of its sound; the kiosk's level is the output's
    // gain (VideoPlayer::set_volume).
    float volume = 1.0f;
    bool looping = true;
    // The size in pixels a picture of the given display size (its pixel
    // shape corrected, rotation applied) takes on screen; empty: that size. Pictures are converted
    // to it, but never larger than their own size on either side: a 4K video
    // shown on a full-HD screen then costs a quarter of the memory and upload.
    std::function<PictureSize(int width, int height)> shown_size;
    // BGRA for a screen that can only copy pictures quickly (a software
    // renderer); YUV for one that converts them as it draws.
    PictureKind pictures = PictureKind::Bgra;
    // Called once, on a decoder thread, when the first picture is queued or
    // the decoder drained without one: whoever waits for it can look now.
    std::function<void()> on_first_picture;
};

// One open video file: demux and decode threads, frame queue, audio mixer.
// The decoding side lives in its own library (FFmpeg), loaded by the kiosk
// after its first frame is on screen; everything else sees this interface.
class PlayerView {
public:
    virtual ~PlayerView() = default;

    // Mixes the file's best audio stream into `sink` (none: succeeds silently).
    virtual Status attach_audio(AudioSink& sink) = 0;
    virtual void start() = 0;
    // Silences the view and stops presenting at once; its threads end when it
    // is destroyed.
    virtual void stop() = 0;

    // Queries: they change nothing.
    virtual ViewState state() const = 0;
    virtual FirstPicture first_picture() const = 0;
    // Display size in pixels: the stored size corrected by the pixels'
    // shape (the stream's, else the picture's), rotation applied. Follows the
    // pictures taken.
    virtual float width() const = 0;
    virtual float height() const = 0;
    // When the shell should run its next frame: the next picture's time, now
    // when an end waits to be taken, none when nothing more will come.
    virtual std::optional<Instant> next_frame_due(Instant now) const = 0;
    // Subtitle text to show at the playback position (empty: none).
    virtual std::string subtitle_text(Instant now) const = 0;
    // Bitmap subtitle pictures to show at the playback position.
    virtual std::vector<std::shared_ptr<const SubtitleImage>> subtitle_images(Instant /*now*/) const { return {}; }
    // Due pictures skipped as late so far.
    virtual uint64_t frames_dropped() const = 0;

    // UI thread: the newest frame due at `now`, late ones dropped; null when
    // nothing newer than the last one returned is due. Notices an end.
    virtual std::shared_ptr<const VideoFrame> take_due_frame(Instant now) = 0;
    // Takes the end of stream, if one was reached: true exactly once per end.
    // A looping view then plays again from the start; one that cannot loop
    // is Stopped.
    virtual bool take_end() = 0;
};

// Opens a view (not started: state Stopped) with looping on. Fails on an
// unreadable file, no video stream or an unsupported codec.
using PlayerViewOpener =
    std::function<Result<std::unique_ptr<PlayerView>>(const std::string& path, const PlayerOptions& options)>;

// Runs the player's slow work (opening and disposing of views) off the UI
// thread, task after task in order. Tests may run each task at once.
using BackgroundRunner = std::function<void(std::function<void()> task)>;

class SerialWorker;

class VideoPlayer {
public:
    // `audio` may be null: videos then play without sound. Without `run`, the
    // player starts a worker thread of its own.
    VideoPlayer(std::unique_ptr<AudioSink> audio, PlayerViewOpener open_view, BackgroundRunner run = {});
    // Waits for the work in flight: at most an open's deadline.
    ~VideoPlayer();
    VideoPlayer(VideoPlayer&&) noexcept;
    VideoPlayer& operator=(VideoPlayer&&) = delete;

    // Stops the current video first, then starts opening `path` in the
    // background. Fails at once only with "Video file not found: {}".
    // `video_gain` (linear) is this video's own correction of its loudness;
    // the output plays at the volume times it.
    Status play(const std::string& path, float video_gain = 1.0f);
    // The outcome of the open play() started, exactly once: none while it
    // runs (or when none runs); success once the view's first picture is
    // ready (view() then holds it); or "Failed to create video player for: {}"
    // (also when the video ends or gives up before its first picture) or
    // "Failed to add audio to video player".
    std::optional<Status> take_open_outcome();
    bool opening() const { return opening_; }
    // Logs "Stopping video playback" only when a video was loaded. Never
    // waits: the view's threads are joined in the background.
    void stop();
    // Once per frame: while no video is opening or loaded, a missing audio
    // device is tried again every kAudioRetryInterval ("Audio device reopened"
    // once it works).
    void keep_audio_ready(Instant now);
    // The output's level (kDefaultVolume until set), glided to over 50 ms,
    // also in the middle of a video.
    void set_volume(float volume);
    float volume() const { return volume_; }
    // The output the next videos play on (AudioSink::prefer_device): taken up
    // when the next video starts, never during one.
    void set_audio_device(const std::string& name);
    // Options for the views that later play() calls open.
    void set_view_options(PlayerOptions options) { options_ = std::move(options); }
    // Called from other threads whenever take_open_outcome() may have news,
    // so the kiosk need not poll for it.
    void set_wake(std::function<void()> wake) { wake_ = std::move(wake); }

    // UI thread: pictures skipped as late by every view so far, this one included.
    uint64_t frames_dropped() const;

    PlayerView* view() { return view_.get(); }
    const PlayerView* view() const { return view_.get(); }
    bool has_audio() const { return audio_ != nullptr; }
    // Any thread: the output open now (AudioSink::device_in_use).
    std::string audio_device_in_use() const { return audio_ ? audio_->device_in_use() : std::string{}; }

    static constexpr SteadyClock::duration kAudioRetryInterval = std::chrono::seconds(2);
    static constexpr float kDefaultVolume = 0.5f;

private:
    struct OpenSlot;  // where the background open leaves its result
    void dispose(std::unique_ptr<PlayerView> view);
    void update_gain();

    std::unique_ptr<AudioSink> audio_;  // used by the background work
    PlayerViewOpener open_view_;
    PlayerOptions options_;
    float volume_ = kDefaultVolume;
    float video_gain_ = 1.0f;
    std::function<void()> wake_;
    std::shared_ptr<OpenSlot> slot_;
    bool opening_ = false;
    std::string opening_path_;
    std::unique_ptr<PlayerView> opened_;  // open, waiting for its first picture
    std::unique_ptr<PlayerView> view_;
    uint64_t dropped_by_past_views_ = 0;
    std::optional<Instant> last_audio_try_;
    std::unique_ptr<SerialWorker> worker_;  // null when `run_` was given
    BackgroundRunner run_;
};

}  // namespace tessivo
