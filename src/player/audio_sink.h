#pragma once
// The program's one audio output device, opened by the platform layer (SDL2:
// 44100 Hz, stereo, 32-bit float). The player installs a mixer that the
// device's own thread calls for every buffer; it must not block or allocate.
#include <functional>
#include <string>

namespace tessivo {

struct AudioSpec {
    int sample_rate = 44100;
    int channels = 2;  // interleaved float32
};

class AudioSink {
public:
    // Fills `frames` interleaved frames at `out`. Called on the audio thread.
    using Mixer = std::function<void(float* out, int frames)>;

    virtual ~AudioSink() = default;
    virtual AudioSpec spec() const = 0;
    // Swaps the mixer while holding the device lock; an empty one plays silence.
    virtual void set_mixer(Mixer mixer) = 0;
    virtual void resume() = 0;
    // Seconds of audio the device holds beyond what the last callback was given.
    virtual double buffered_seconds() const = 0;
    // The device went away (display switched off, sink removed).
    virtual bool lost() const = 0;
    // Opens the default device again after a loss; false if that failed.
    virtual bool reopen() = 0;
    // Whether a device was ever open: one that never was is missing, not lost.
    virtual bool ever_opened() const { return true; }
    // Any thread: the level everything played is scaled by, reached by a
    // 50 ms glide from the current one so that no change clicks.
    virtual void set_gain(float gain) = 0;
    // Any thread: the same level at once, for a change while nothing plays.
    virtual void jump_gain(float gain) { set_gain(gain); }
    // The output to use: the first whose name contains `name` (as written),
    // else the default; empty: the default. Taken up by before_video().
    virtual void prefer_device(const std::string& /*name*/) {}
    // Before each video, never during one: moves to the preferred output when
    // it is there now and another one is in use (a screen switched on late).
    virtual void before_video() {}
    // Any thread: the name of the output open now; empty when none is.
    virtual std::string device_in_use() const { return {}; }
};

}  // namespace tessivo
