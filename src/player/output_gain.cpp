#include "player/output_gain.h"

#include <algorithm>
#include <cmath>

namespace tessivo {

OutputGain::OutputGain(int sample_rate, float initial)
    : target_(initial),
      ramp_frames_(std::max(1, static_cast<int>(std::lround(kRampSeconds * sample_rate)))),
      current_(initial),
      heading_(initial),
      start_(initial) {}

void OutputGain::apply(float* samples, int frames, int channels) {
    if (jump_.exchange(false, std::memory_order_acquire)) {
        current_ = heading_ = target_.load(std::memory_order_relaxed);
        remaining_ = 0;
    }
    const float target = target_.load(std::memory_order_relaxed);
    if (target != heading_) {
        heading_ = target;
        remaining_ = ramp_frames_;
        start_ = current_;
    }
    int frame = 0;
    for (; frame < frames && remaining_ > 0; ++frame) {
        --remaining_;
        // From the start each time, so that rounding does not pile up; ends
        // exactly on the target.
        const float done = static_cast<float>(ramp_frames_ - remaining_) / static_cast<float>(ramp_frames_);
        current_ = remaining_ == 0 ? heading_ : start_ + (heading_ - start_) * done;
        float* at = samples + static_cast<long>(frame) * channels;
        for (int c = 0; c < channels; ++c) at[c] *= current_;
    }
    if (frame == frames || current_ == 1.0f) return;
    const float gain = current_;
    float* rest = samples + static_cast<long>(frame) * channels;
    const long count = static_cast<long>(frames - frame) * channels;
    for (long i = 0; i < count; ++i) rest[i] *= gain;
}

}  // namespace tessivo
