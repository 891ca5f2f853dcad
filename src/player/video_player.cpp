#include "player/video_player.h"

#include <mutex>

#include "common/logging.h"
#include "common/serial_worker.h"
#include "common/utf8.h"
#include "os/regular_file.h"
#include "os/utf8_path.h"

namespace tessivo {

struct VideoPlayer::OpenSlot {
    std::mutex mutex;     // guards everything below
    uint64_t wanted = 0;  // the open the UI thread waits for; 0: none
    uint64_t last_id = 0;
    std::optional<Result<std::unique_ptr<PlayerView>>> result;  // of `wanted`
};

namespace {

// A device that went away (screen with speakers switched off) is reopened
// before the next video, so one unplug does not leave the kiosk mute.
void reopen_lost_audio(AudioSink& audio) {
    if (!audio.lost()) return;
    if (audio.reopen()) {
        logs::player().info("Audio device reopened");
    } else if (audio.ever_opened()) {
        // A device that never was: start-up said the videos play without audio.
        logs::player().warn("Audio device lost; video will play without audio");
    }
}

Result<std::unique_ptr<PlayerView>> open_started(const PlayerViewOpener& open_view, const PlayerOptions& options,
                                                 AudioSink* audio, const std::string& path) {
    if (audio) {
        audio->before_video();
        reopen_lost_audio(*audio);
    }
    auto view = open_view(utf8_lossy(path), options);
    if (!view) return Error::make("Failed to create video player for: " + path, view.error().detailed());
    if (audio && !audio->lost()) {
        if (auto status = view.value()->attach_audio(*audio); !status) {
            return Error::make("Failed to add audio to video player", status.error().detailed());
        }
    }
    view.value()->start();
    return std::move(view.value());
}

}  // namespace

VideoPlayer::VideoPlayer(std::unique_ptr<AudioSink> audio, PlayerViewOpener open_view, BackgroundRunner run)
    : audio_(std::move(audio)),
      open_view_(std::move(open_view)),
      slot_(std::make_shared<OpenSlot>()),
      run_(std::move(run)) {
    if (!run_) {
        worker_ = std::make_unique<SerialWorker>();
        run_ = [worker = worker_.get()](std::function<void()> task) { worker->post(std::move(task)); };
    }
    update_gain();
}

// The views go, on the worker, before the audio device they feed.
VideoPlayer::~VideoPlayer() {
    if (!slot_) return;  // moved from
    stop();
    worker_.reset();
}

VideoPlayer::VideoPlayer(VideoPlayer&&) noexcept = default;

Status VideoPlayer::play(const std::string& path, float video_gain) {
    stop();
    if (!file_exists(path)) return Error::make("Video file not found: " + path);
    // The last video is silent now: its gain gives way to this one's.
    video_gain_ = video_gain;
    update_gain();

    logs::player().info("Playing video: {}", path);
    uint64_t id = 0;
    {
        std::lock_guard lock(slot_->mutex);
        id = ++slot_->last_id;
        slot_->wanted = id;
    }
    opening_ = true;
    opening_path_ = path;
    PlayerOptions options = options_;
    options.on_first_picture = wake_;
    run_([slot = slot_, open_view = open_view_, options = std::move(options), wake = wake_, audio = audio_.get(), path,
          id] {
        {
            std::lock_guard lock(slot->mutex);
            if (slot->wanted != id) return;  // stopped before it began
        }
        auto result = open_started(open_view, options, audio, path);
        std::unique_lock lock(slot->mutex);
        if (slot->wanted == id) {
            slot->result = std::move(result);
            lock.unlock();
            if (wake) wake();
            return;
        }
        lock.unlock();  // stopped meanwhile: the view goes here, off the UI thread
    });
    return {};
}

std::optional<Status> VideoPlayer::take_open_outcome() {
    if (!opening_) return std::nullopt;
    if (!opened_) {
        std::optional<Result<std::unique_ptr<PlayerView>>> result;
        {
            std::lock_guard lock(slot_->mutex);
            result.swap(slot_->result);
        }
        if (!result) return std::nullopt;
        if (!*result) {
            opening_ = false;
            return Status(result->error());
        }
        opened_ = std::move(result->value());
    }
    switch (opened_->first_picture()) {
        case FirstPicture::Pending: return std::nullopt;
        case FirstPicture::None:
            // A video that shows nothing fails like one that cannot be opened.
            opening_ = false;
            dispose(std::move(opened_));
            return Status(
                Error::make("Failed to create video player for: " + opening_path_, "No picture could be decoded"));
        case FirstPicture::Ready: break;
    }
    view_ = std::move(opened_);
    opening_ = false;
    return Status{};
}

void VideoPlayer::set_volume(float volume) {
    volume_ = volume;
    update_gain();
}

void VideoPlayer::set_audio_device(const std::string& name) {
    if (!audio_) return;
    // In order with the opens: the device changes only between videos.
    run_([audio = audio_.get(), name] { audio->prefer_device(name); });
}

void VideoPlayer::update_gain() {
    if (!audio_) return;
    // A glide only where a video is heard: set between videos, the level is
    // there before the next one's first sample.
    if (view_)
        audio_->set_gain(volume_ * video_gain_);
    else
        audio_->jump_gain(volume_ * video_gain_);
}

void VideoPlayer::keep_audio_ready(Instant now) {
    // Only while nothing is opening or loaded: the background open tries the
    // device itself before each video. The device is touched only by the
    // background worker, in order with the opens and disposals that feed it.
    if (view_ || opened_ || opening_ || !audio_) return;
    if (last_audio_try_ && saturating_elapsed(*last_audio_try_, now) < kAudioRetryInterval) return;
    last_audio_try_ = now;
    run_([audio = audio_.get()] {
        if (audio->lost() && audio->reopen()) logs::player().info("Audio device reopened");
    });
}

void VideoPlayer::stop() {
    if (opening_) {
        std::optional<Result<std::unique_ptr<PlayerView>>> result;
        {
            std::lock_guard lock(slot_->mutex);
            slot_->wanted = 0;
            result.swap(slot_->result);
        }
        if (result && *result) opened_ = std::move(result->value());
        opening_ = false;
    }
    if (!view_ && !opened_) return;
    logs::player().info("Stopping video playback");
    for (auto* view : {&view_, &opened_}) {
        if (!*view) continue;
        dropped_by_past_views_ += (*view)->frames_dropped();
        (*view)->stop();
        dispose(std::move(*view));
    }
}

uint64_t VideoPlayer::frames_dropped() const { return dropped_by_past_views_ + (view_ ? view_->frames_dropped() : 0); }

void VideoPlayer::dispose(std::unique_ptr<PlayerView> view) {
    // A task must be copyable; joining the view's threads can take a while.
    run_([view = std::shared_ptr<PlayerView>(std::move(view))]() mutable { view.reset(); });
}

}  // namespace tessivo
