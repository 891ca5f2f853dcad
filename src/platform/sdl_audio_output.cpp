#include "platform/sdl_audio_output.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "common/logging.h"
#include "player/output_gain.h"

namespace tessivo {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr Uint16 kBufferFrames = 1024;  // ~23 ms: low latency without underruns on a busy machine

// SDL's error text without its own closing full stop (Windows' messages have
// one) or a colon with no reason after it, since the log line goes on after it.
std::string sdl_reason() {
    std::string reason = SDL_GetError();
    while (!reason.empty() &&
           (reason.back() == '.' || reason.back() == ':' || reason.back() == ' ' || reason.back() == '\n'))
        reason.pop_back();
    return reason;
}

class SdlAudioOutput final : public AudioSink {
public:
    // `subsystem_up`: SDL's audio subsystem started (stopped again at destruction).
    SdlAudioOutput(bool subsystem_up, std::string wanted) : wanted_(std::move(wanted)), subsystem_up_(subsystem_up) {}
    ~SdlAudioOutput() override {
        close();
        if (subsystem_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Opens the preferred device, else the default one, paused; false with
    // SDL's error text kept.
    bool open() {
        in_use_.clear();
        if (wanted_.empty()) {
            if (!open_named(nullptr)) return false;
            note_in_use(default_output_name());
            return true;
        }
        const std::string match = first_output_containing(wanted_);
        if (!match.empty()) {
            if (open_named(match.c_str())) {
                in_use_ = match;
                note_in_use(match);
                note_choice(spdlog::level::info, "Audio device: " + match + " (asked for \"" + wanted_ + "\")");
                return true;
            }
            note_choice(spdlog::level::warn,
                        "Failed to open audio device " + match + ": " + sdl_reason() + "; using the default device");
        } else {
            note_choice(spdlog::level::warn,
                        "No audio device named like \"" + wanted_ + "\"; using the default device");
        }
        if (!open_named(nullptr)) return false;
        const std::string name = default_output_name();
        note_in_use(name);
        note_choice(spdlog::level::info, "Audio device: " + name + " (the default)");
        return true;
    }

    std::string device_in_use() const override {
        std::lock_guard lock(shown_mutex_);
        return shown_in_use_;
    }

    void set_gain(float gain) override { gain_.set(gain); }
    void jump_gain(float gain) override { gain_.jump(gain); }

    void prefer_device(const std::string& name) override { wanted_ = name; }

    void before_video() override {
        if (device_ == 0 || lost()) return;  // a lost device is opened again anyway
        if (in_use_.empty()) {
            // On the default: move when the preferred one is there now.
            if (wanted_.empty() || first_output_containing(wanted_).empty()) return;
        } else if (!wanted_.empty() && in_use_.find(wanted_) != std::string::npos && is_listed(in_use_)) {
            // Still there. A sound server may move the stream of a device that
            // went to another one without the device being reported lost.
            return;
        }
        reopen();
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
    void note_in_use(const std::string& name) {
        std::lock_guard lock(shown_mutex_);
        shown_in_use_ = name;
    }

    // Each line once in a row: a missing device is tried every few seconds.
    void note_choice(spdlog::level::level_enum level, std::string line) {
        if (line == last_choice_) return;
        logs::player().log(level, "{}", line);
        last_choice_ = std::move(line);
    }

    // The first playback device whose name holds `text`, as written; empty: none.
    static std::string first_output_containing(const std::string& text) {
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            if (name != nullptr && std::string_view(name).find(text) != std::string_view::npos) return name;
        }
        return {};
    }

    static bool is_listed(const std::string& name) {
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i) {
            const char* listed = SDL_GetAudioDeviceName(i, 0);
            if (listed != nullptr && name == listed) return true;
        }
        return false;
    }

    static std::string default_output_name() {
        char* name = nullptr;
        SDL_AudioSpec spec{};
        if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0 || name == nullptr) return "the system's default output";
        std::string text = name;
        SDL_free(name);
        return text;
    }

    // `name` null: the default device.
    bool open_named(const char* name) {
        SDL_AudioSpec wanted{};
        wanted.freq = kSampleRate;
        wanted.format = AUDIO_F32LSB;
        wanted.channels = kChannels;
        wanted.samples = kBufferFrames;
        wanted.callback = &SdlAudioOutput::callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        device_ = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
        if (device_ == 0) return false;
        opened_once_ = true;
        held_seconds_ = static_cast<double>(obtained.samples) / kSampleRate;
        return true;
    }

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
        self->gain_.apply(reinterpret_cast<float*>(stream), frames, kChannels);
    }

    std::string wanted_;       // the preferred device's name, or part of it; empty: the default
    std::string in_use_;       // the open device's name when opened by name; empty: the default
    std::string last_choice_;  // the last line note_choice() logged
    mutable std::mutex shown_mutex_;
    std::string shown_in_use_;  // guarded by shown_mutex_: what device_in_use() says
    OutputGain gain_{kSampleRate, 1.0f};
    SDL_AudioDeviceID device_ = 0;
    bool subsystem_up_ = false;
    bool opened_once_ = false;
    bool failure_logged_ = false;  // since the device last worked
    double held_seconds_ = static_cast<double>(kBufferFrames) / kSampleRate;
    Mixer mixer_;  // guarded by the SDL device lock
};

}  // namespace

std::unique_ptr<AudioSink> open_sdl_audio_output(const std::string& device) {
    SDL_SetHint("SDL_NO_SIGNAL_HANDLERS", "1");
    const bool subsystem_up = SDL_Init(0) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    auto output = std::make_unique<SdlAudioOutput>(subsystem_up, device);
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
