#include "decoder/loudness_meter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tessivo {

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
};

void LoudnessMeter::Free::operator()(State* state) const {
    if (state->meter) ebur128_destroy(&state->meter);
    delete state;
}

Result<LoudnessMeter> LoudnessMeter::create(int channels, int sample_rate) {
    if (channels <= 0 || sample_rate <= 0)
        return Error::make("Cannot measure loudness",
                           std::to_string(channels) + " channels at " + std::to_string(sample_rate) + " Hz");
    LoudnessMeter meter;
    meter.state_.reset(new State{ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sample_rate),
                                              EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)});
    if (!meter.state_->meter) return Error::make("Cannot measure loudness", "out of memory");
    meter.channels_ = channels;
    return meter;
}

Status LoudnessMeter::add(const float* interleaved, size_t frames) {
    if (ebur128_add_frames_float(state_->meter, interleaved, frames) != EBUR128_SUCCESS)
        return Error::make("Cannot measure loudness", "out of memory");
    return {};
}

Loudness LoudnessMeter::result() const {
    constexpr double silent = -std::numeric_limits<double>::infinity();
    Loudness out{silent, silent};
    double integrated = silent;
    if (ebur128_loudness_global(state_->meter, &integrated) == EBUR128_SUCCESS && std::isfinite(integrated))
        out.integrated_lufs = integrated;
    double peak = 0.0;
    for (int channel = 0; channel < channels_; ++channel) {
        double channel_peak = 0.0;
        if (ebur128_true_peak(state_->meter, static_cast<unsigned>(channel), &channel_peak) == EBUR128_SUCCESS)
            peak = std::max(peak, channel_peak);
    }
    if (peak > 0.0) out.true_peak_dbtp = 20.0 * std::log10(peak);
    return out;
}

}  // namespace tessivo
