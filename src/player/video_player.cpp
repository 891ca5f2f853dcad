#include "player/video_player.h"

#include <filesystem>
#include <system_error>

#include "common/utf8_path.h"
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
    }
    return *this;
}

Status VideoPlayer::play(const std::string& path) {
    stop();
    std::error_code error;
    const auto file = std::filesystem::status(path_from_utf8(path), error);
    if (error || !std::filesystem::exists(file)) return Error::make("Video file not found: " + path);

    logs::player().info("Playing video: {}", path);
    // A device that went away (screen with speakers switched off) is reopened
    // before the next video, so one unplug does not leave the kiosk mute.
    if (audio_ && audio_->lost()) {
        if (audio_->reopen()) {
            logs::player().info("Audio device reopened");
        } else {
            logs::player().warn("Audio device lost; video will play without audio");
        }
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

void VideoPlayer::stop() {
    if (!view_) return;
    logs::player().info("Stopping video playback");
    view_->stop();
    view_.reset();
}

}  // namespace tessivo
