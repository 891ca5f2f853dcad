#pragma once
// EBU R128 integrated loudness and true peak of interleaved float samples,
// measured with libebur128.
#include <cstddef>
#include <memory>

#include "common/result.h"
#include "player/loudness_gain.h"

namespace tessivo {

class LoudnessMeter {
public:
    // Channels in FFmpeg's order (left, right, centre, LFE, surrounds).
    static Result<LoudnessMeter> create(int channels, int sample_rate);

    Status add(const float* interleaved, size_t frames);
    // So far: -infinity for nothing above the gate / digital silence.
    Loudness result() const;

private:
    struct State;  // libebur128's, whose header stays in the .cpp
    struct Free {
        void operator()(State* state) const;
    };
    LoudnessMeter() = default;
    std::unique_ptr<State, Free> state_;
    int channels_ = 0;
};

}  // namespace tessivo
