#include "player/video_player.h"

#include <filesystem>
#include <system_error>

#include "common/logging.h"
#include "common/utf8.h"

namespace tessivo {

VideoPlayer::VideoPlayer(std::unique_ptr<AudioSink> audio, PlayerViewOpener open_view)
    : audio_(std::move(audio)), open_view_(std::move(open_view)) {}
// The view goes before the audio device it feeds.
VideoPlayer::~VideoPlayer() { view_.reset(); }
VideoPlayer::VideoPlayer(VideoPlayer&&) noexcept = default;
VideoPlayer& VideoPlayer::operator=(VideoPlayer&& other) noexcept {
    if (this != &other) {
        view_.reset();
        audio_ = std::move(other.audio_);
        open_view_ = std::move(other.open_view_);
        options_ = std::move(other.options_);
        view_ = std::move(other.view_);
        last_audio_try_ = other.last_audio_try_;
    }
    return *this;
}

Status VideoPlayer::play(const std::string& path) {
    stop();
    std::error_code error;
    const auto file = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(file)) return Error::make("Video file not found: " + path);

    logs::player().info("Playing video: {}", path);
    // A device that went away (screen with speakers switched off) or never
    // came (a sound server that starts after the kiosk) is tried again before
    // the next video, so the kiosk does not stay mute.
    if (audio_ && audio_->lost() && !reopen_audio(steady_now())) {
        logs::player().warn("Audio device lost; video will play without audio");
    }

    auto view = open_view_(utf8_lossy(path), options_);
    if (!view) return Error::make("Failed to create video player for: " + path, view.error().detailed());
    if (audio_ && !audio_->lost()) {
        if (auto status = view.value()->attach_audio(*audio_); !status) {
            return Error::make("Failed to add audio to video player", status.error().detailed());
        }
    }
    view.value()->start();
    view_ = std::move(view.value());
    return {};
}

bool VideoPlayer::reopen_audio(Instant now) {
    last_audio_try_ = now;
    if (!audio_->reopen()) return false;
    logs::player().info("Audio device reopened");
    return true;
}

void VideoPlayer::keep_audio_ready(Instant now) {
    if (view_ || !audio_ || !audio_->lost()) return;
    if (last_audio_try_ && saturating_elapsed(*last_audio_try_, now) < kAudioRetryInterval) return;
    reopen_audio(now);
}

void VideoPlayer::stop() {
    if (!view_) return;
    logs::player().info("Stopping video playback");
    view_->stop();
    view_.reset();
}

}  // namespace tessivo
