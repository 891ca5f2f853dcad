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

namespace tessivo {

enum class ViewState : uint8_t { Stopped, EndOfStream, Seeking, SeekFinished, Paused, Playing, Restarting };

// A decoded picture, converted to RGBA on the decoder side.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
    double pts = 0.0;           // seconds from the start of the file
    double duration = 0.0;      // seconds until the next frame is due
    uint64_t serial = 0;        // increases with every frame handed out
    uint64_t generation = 0;    // playback pass it belongs to; a rewind starts a new one
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

// Tuning of a view.
struct PlayerOptions {
    double open_timeout_seconds = 5.0;   // a source that stalls while opening fails
    double stall_timeout_seconds = 5.0;  // no packet, frame or sound for this long: ended
    float volume = 0.5f;
    bool looping = true;
    // The size in pixels a picture of the given display size (rotation
    // applied) takes on screen; empty: its own size. Pictures are converted
    // to it, but never larger than their own size on either side: a 4K video
    // shown on a full-HD screen then costs a quarter of the memory and upload.
    std::function<PictureSize(int width, int height)> shown_size;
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
    virtual void stop() = 0;
    // Every end of stream is reported exactly once: EndOfStream stays until
    // per_frame_processing has run after a state() call that returned it.
    virtual ViewState state() const = 0;
    // Display size in pixels, rotation applied.
    virtual float width() const = 0;
    virtual float height() const = 0;

    // UI thread: the newest frame due at `now`, late ones dropped; null when
    // nothing newer than the last one returned is due.
    virtual std::shared_ptr<const VideoFrame> take_due_frame(Instant now) = 0;
    // When the shell should run its next frame: the next picture's time, now
    // when an end waits to be noticed, none when nothing more will come.
    virtual std::optional<Instant> next_frame_due(Instant now = steady_now()) const = 0;
    // Subtitle text to show at the playback position (empty: none).
    virtual std::string subtitle_text(Instant now = steady_now()) const = 0;
    // After each drawn frame: a seen end of stream rewinds (looping) and plays on.
    virtual void per_frame_processing() = 0;
};

// Opens a view (not started: state Stopped) with looping on. Fails on an
// unreadable file, no video stream or an unsupported codec.
using PlayerViewOpener =
    std::function<Result<std::unique_ptr<PlayerView>>(const std::string& path, const PlayerOptions& options)>;

class VideoPlayer {
public:
    // `audio` may be null: videos then play without sound.
    VideoPlayer(std::unique_ptr<AudioSink> audio, PlayerViewOpener open_view);
    ~VideoPlayer();
    VideoPlayer(VideoPlayer&&) noexcept;
    VideoPlayer& operator=(VideoPlayer&&) noexcept;

    // Stops the current video first. Errors: "Video file not found: {}",
    // "Failed to create video player for: {}", "Failed to add audio to video player".
    Status play(const std::string& path);
    void stop();  // logs "Stopping video playback" only when a video was loaded
    // Once per frame: while no video is loaded, a missing audio device is
    // tried again every kAudioRetryInterval ("Audio device reopened" once it works).
    void keep_audio_ready(Instant now);
    // Options for the views that later play() calls open.
    void set_view_options(PlayerOptions options) { options_ = std::move(options); }

    PlayerView* view() { return view_.get(); }
    const PlayerView* view() const { return view_.get(); }
    bool has_audio() const { return audio_ != nullptr; }

    static constexpr SteadyClock::duration kAudioRetryInterval = std::chrono::seconds(2);

private:
    bool reopen_audio(Instant now);

    std::unique_ptr<AudioSink> audio_;
    PlayerViewOpener open_view_;
    PlayerOptions options_;
    std::unique_ptr<PlayerView> view_;
    std::optional<Instant> last_audio_try_;
};

}  // namespace tessivo
