#include "player/loudness_gain.h"

#include <algorithm>
#include <cmath>

namespace tessivo {

double normalizing_gain_db(const std::optional<Loudness>& measured, double target_lufs, double max_boost_db) {
    if (!measured || !std::isfinite(measured->integrated_lufs)) return 0.0;
    double gain = std::min(target_lufs - measured->integrated_lufs, max_boost_db);
    if (gain > 0.0 && std::isfinite(measured->true_peak_dbtp))
        gain = std::min(gain, std::max(0.0, kTruePeakCeilingDbtp - measured->true_peak_dbtp));
    return gain;
}

}  // namespace tessivo
