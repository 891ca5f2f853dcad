#pragma once
// The level of everything the audio device plays, changed without a click:
// each change glides there linearly over kRampSeconds, starting from wherever
// the level is at that moment (a change in the middle of a glide too).
#include <atomic>

namespace tessivo {

class OutputGain {
public:
    static constexpr double kRampSeconds = 0.050;

    OutputGain(int sample_rate, float initial);

    // Any thread: the level to glide to.
    void set(float target) { target_.store(target, std::memory_order_relaxed); }
    // Any thread: the level to be at from the next samples on, with no glide:
    // for a level set while nothing is heard, which would otherwise glide
    // over the first 50 ms of the next sound.
    void jump(float target) {
        target_.store(target, std::memory_order_relaxed);
        jump_.store(true, std::memory_order_release);
    }
    float target() const { return target_.load(std::memory_order_relaxed); }

    // Audio thread: scales `frames` interleaved frames at `samples` in place.
    // No lock, no allocation.
    void apply(float* samples, int frames, int channels);

private:
    std::atomic<float> target_;
    std::atomic<bool> jump_{false};
    const int ramp_frames_;
    // Audio thread only.
    float current_;
    float heading_;      // the target of the glide under way (or finished)
    float start_;        // where the glide under way began
    int remaining_ = 0;  // frames left in the glide
};

}  // namespace tessivo
