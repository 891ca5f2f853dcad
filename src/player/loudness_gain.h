#pragma once
// The gain that brings a file to the loudness the operator asked for, from
// its measured integrated loudness and true peak (EBU R128).
#include <optional>

namespace tessivo {

struct Loudness {
    double integrated_lufs = 0.0;  // -infinity: nothing above the gate (silence)
    double true_peak_dbtp = 0.0;   // -infinity: digital silence
    friend bool operator==(const Loudness&, const Loudness&) = default;
};

// A boost never lifts the true peak past this.
inline constexpr double kTruePeakCeilingDbtp = -1.0;

// target_lufs - loudness, at most max_boost_db; a boost is cut so that the
// true peak stays at or under the ceiling (a file already over it gets no
// boost, and is not cut for it either). An unmeasured or silent file: 0 dB.
double normalizing_gain_db(const std::optional<Loudness>& measured, double target_lufs, double max_boost_db);

}  // namespace tessivo
