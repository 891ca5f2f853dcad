#include "platform/sdl_audio_output.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

#include "common/logging.h"

namespace tessivo {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr Uint16 kBufferFrames = 1024;  // ~23 ms: low latency without underruns on a busy machine

// SDL's error text without its own closing full stop (Windows' messages have
// one), since the log line goes on after it.
std::string sdl_reason() {
    std::string reason = SDL_GetError();
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n'))
        reason.pop_back();
    return reason;
}

class SdlAudioOutput final : public AudioSink {
public:
    // `subsystem_up`: SDL's audio subsystem started (stopped again at destruction).
    explicit SdlAudioOutput(bool subsystem_up) : subsystem_up_(subsystem_up) {}
    ~SdlAudioOutput() override {
        close();
        if (subsystem_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Opens the default device, paused; false with SDL's error text kept.
    bool open() {
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = AUDIO_F32LSB;
        wanted.channels = kChannels;
        wanted.samples = kBufferFrames;
        wanted.callback = &SdlAudioOutput::callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0) return false;
        opened_once_ = true;
        held_seconds_ = static_cast<double>(obtained.samples) / kSampleRate;
        return true;
    }

    AudioSpec spec() const override { return AudioSpec{kSampleRate, kChannels}; }

    void set_mixer(Mixer mixer) override {
        if (device_ == 0) {
            mixer_ = std::move(mixer);
            return;
        }
        Mixer old;
        SDL_LockAudioDevice(device_);
        old.swap(mixer_);
        mixer_ = std::move(mixer);
        SDL_UnlockAudioDevice(device_);
        // `old` is destroyed here, outside the device lock.
    }

    void resume() override {
        if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    }

    // SDL does not report the hardware's queue; one more buffer is a fair estimate.
    double buffered_seconds() const override { return held_seconds_; }

    bool lost() const override { return device_ == 0 || SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

    bool ever_opened() const override { return opened_once_; }

    bool reopen() override {
        const bool was_playing = device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
        Mixer mixer;
        if (device_ != 0) {
            SDL_LockAudioDevice(device_);
            mixer.swap(mixer_);
            SDL_UnlockAudioDevice(device_);
        }
        close();
        mixer_ = std::move(mixer);  // no callback runs while the device is closed
        if (!opened_once_) {
            // SDL chose its driver when the subsystem started, perhaps before
            // the sound server was up: let it choose again.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystem_up_ = false;
        }
        if (!subsystem_up_) subsystem_up_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!subsystem_up_ || !open()) {
            // Retried every few seconds while the device is missing: say so once.
            if (!failure_logged_) logs::player().error("Failed to reopen audio device: {}", sdl_reason());
            failure_logged_ = true;
            return false;
        }
        failure_logged_ = false;
        if (was_playing) resume();
        return true;
    }

private:
    void close() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    // SDL's audio thread, device lock held: no logging, no allocation.
    static void callback(void* userdata, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlAudioOutput*>(userdata);
        const int frames = bytes / static_cast<int>(sizeof(float) * kChannels);
        if (self->mixer_) {
            self->mixer_(reinterpret_cast<float*>(stream), frames);
        } else {
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
        }
    }

    SDL_AudioDeviceID device_ = 0;
    bool subsystem_up_ = false;
    bool opened_once_ = false;
    bool failure_logged_ = false;  // since the device last worked
    double held_seconds_ = static_cast<double>(kBufferFrames) / kSampleRate;
    Mixer mixer_;  // guarded by the SDL device lock
};

}  // namespace

std::unique_ptr<AudioSink> open_sdl_audio_output() {
    SDL_SetHint("SDL_NO_SIGNAL_HANDLERS", "1");
    const bool subsystem_up = SDL_Init(0) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    auto output = std::make_unique<SdlAudioOutput>(subsystem_up);
    if (!subsystem_up || !output->open()) {
        // Kept as a lost device: the player tries it again until sound comes
        // (a kiosk may start before its sound server).
        logs::player().error("Failed to initialize audio device: {}. Video will play without audio.", sdl_reason());
        return output;
    }
    logs::player().info("Audio device initialized");
    return output;
}

}  // namespace tessivo
