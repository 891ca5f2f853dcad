#include "player/tone_map.h"

#include <algorithm>
#include <cmath>

#include "player/yuv_to_rgb.h"

namespace tessivo {
namespace {

// SMPTE ST 2084.
constexpr double kPqM1 = 2610.0 / 16384.0;
constexpr double kPqM2 = 2523.0 / 4096.0 * 128.0;
constexpr double kPqC1 = 3424.0 / 4096.0;
constexpr double kPqC2 = 2413.0 / 4096.0 * 32.0;
constexpr double kPqC3 = 2392.0 / 4096.0 * 32.0;
constexpr double kPqPeak = 100.0;  // 10,000 cd/m2 in units of SDR white

// ARIB STD-B67 (BT.2100 HLG).
constexpr double kHlgA = 0.17883277;
constexpr double kHlgB = 0.28466892;
constexpr double kHlgC = 0.55991073;
constexpr double kHlgGamma = 1.2;
constexpr double kHlgPeak = 10.0;  // the 1000 cd/m2 display HLG is graded on

// BT.709's luma weights, for the clip of colours an SDR file cannot hold.
constexpr double kKr = 0.2126;
constexpr double kKb = 0.0722;
constexpr double kKg = 1.0 - kKr - kKb;

struct Chromaticity {
    double x, y;
};

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 out{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 3; ++k) out[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return out;
}

Matrix3 inverse(const Matrix3& m) {
    const auto at = [&](std::size_t r, std::size_t c) { return m[r * 3 + c]; };
    const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                       at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                       at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    Matrix3 out{};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            // The cofactor of (c, r): the transposed minor, with the cyclic sign.
            const std::size_t r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r * 3 + c] = (at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1)) / det;
        }
    }
    return out;
}

// Linear RGB to CIE XYZ for these primaries and white.
Matrix3 rgb_to_xyz(const std::array<Chromaticity, 3>& primaries, Chromaticity white) {
    Matrix3 columns{};
    for (std::size_t i = 0; i < 3; ++i) {
        const Chromaticity p = primaries[i];
        columns[i] = p.x / p.y;
        columns[3 + i] = 1.0;
        columns[6 + i] = (1.0 - p.x - p.y) / p.y;
    }
    // Each primary scaled so that the three add up to the white.
    const std::array<double, 3> w{white.x / white.y, 1.0, (1.0 - white.x - white.y) / white.y};
    const Matrix3 inv = inverse(columns);
    Matrix3 out = columns;
    for (std::size_t c = 0; c < 3; ++c) {
        double s = 0.0;
        for (std::size_t k = 0; k < 3; ++k) s += inv[c * 3 + k] * w[k];
        for (std::size_t r = 0; r < 3; ++r) out[r * 3 + c] *= s;
    }
    return out;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

double pq_to_light(double signal) {
    const double p = std::pow(clamp01(signal), 1.0 / kPqM2);
    return kPqPeak * std::pow(std::max(p - kPqC1, 0.0) / (kPqC2 - kPqC3 * p), 1.0 / kPqM1);
}

double hlg_to_light(double signal) {
    const double e = clamp01(signal);
    const double scene = e <= 0.5 ? e * e / 3.0 : (std::exp((e - kHlgC) / kHlgA) + kHlgB) / 12.0;
    return kHlgPeak * std::pow(scene, kHlgGamma);
}

double hdr_to_light(Transfer transfer, double signal) {
    return transfer == Transfer::Hlg ? hlg_to_light(signal) : pq_to_light(signal);
}

double hable(double x) {
    constexpr double a = 0.15, b = 0.50, c = 0.10, d = 0.20, e = 0.02, f = 0.30;
    return (x * (x * a + b * c) + d * e) / (x * (x * a + b) + d * f) - e / f;
}

double sdr_signal(double light) { return std::copysign(std::pow(std::abs(light), 1.0 / 2.4), light); }

Matrix3 bt2020_to_bt709() {
    constexpr Chromaticity d65{0.3127, 0.3290};
    const Matrix3 from = rgb_to_xyz({{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}}, d65);
    const Matrix3 to = rgb_to_xyz({{{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}}}, d65);
    return multiply(inverse(to), from);
}

float hdr_peak(double max_content_light, double mastering_max_luminance) {
    double nits = 1000.0;
    if (max_content_light > 0.0) {
        nits = max_content_light;
    } else if (mastering_max_luminance > 0.0) {
        nits = mastering_max_luminance;
    }
    return static_cast<float>(std::clamp(nits / 100.0, 1.0, kPqPeak));
}

std::array<double, 3> sdr_clip(const std::array<double, 3>& signal) {
    const auto [r, g, b] = signal;
    // The codes of 8-bit video range: luma 0..255 around black at 16 and
    // white at 235; colour differences 0..255 around 128, 224 codes wide.
    const double y = std::clamp(kKr * r + kKg * g + kKb * b, -16.0 / 219.0, 239.0 / 219.0);
    const double cb = std::clamp((b - y) / (2.0 * (1.0 - kKb)), -128.0 / 224.0, 127.0 / 224.0);
    const double cr = std::clamp((r - y) / (2.0 * (1.0 - kKr)), -128.0 / 224.0, 127.0 / 224.0);
    const double red = y + 2.0 * (1.0 - kKr) * cr;
    const double blue = y + 2.0 * (1.0 - kKb) * cb;
    return {clamp01(red), clamp01((y - kKr * red - kKb * blue) / kKg), clamp01(blue)};
}

std::array<double, 3> sdr_rgb(const YuvFormat& format, const HdrSignal& hdr, const std::array<float, 3>& sample) {
    const std::array<float, 3> coded = rgb_of(yuv_to_rgb(format), sample);
    if (!hdr.hdr()) return {coded[0], coded[1], coded[2]};
    std::array<double, 3> light{};
    for (std::size_t i = 0; i < 3; ++i) light[i] = hdr_to_light(hdr.transfer, coded[i]);
    if (hdr.bt2020) {
        const Matrix3 m = bt2020_to_bt709();
        const std::array<double, 3> wide = light;
        for (std::size_t r = 0; r < 3; ++r)
            light[r] = m[r * 3] * wide[0] + m[r * 3 + 1] * wide[1] + m[r * 3 + 2] * wide[2];
    }
    const double brightest = std::max({light[0], light[1], light[2], 1e-6});
    const double scale = hable(brightest) / hable(hdr.peak) / brightest;
    std::array<double, 3> signal{};
    for (std::size_t i = 0; i < 3; ++i) signal[i] = sdr_signal(light[i] * scale);
    return sdr_clip(signal);
}

ToneMapFactors tone_map_factors(const HdrSignal& hdr) {
    ToneMapFactors factors;
    const Matrix3 gamut = hdr.bt2020 ? bt2020_to_bt709() : Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 9; ++i) factors.gamut[i] = static_cast<float>(gamut[i]);
    factors.peak_scale = static_cast<float>(1.0 / hable(hdr.peak));
    return factors;
}

ToneMapTables tone_map_tables(const YuvFormat& format, const HdrSignal& hdr) {
    ToneMapTables tables;
    const YuvToRgb conversion = yuv_to_rgb(format);
    const float largest = static_cast<float>((1 << format.bits) - 1);
    for (std::size_t i = 0; i < 9; ++i) tables.to_rgb[i] = conversion.matrix[i] / largest;
    for (std::size_t i = 0; i < 3; ++i) tables.offset[i] = conversion.offset[i] * largest;
    constexpr auto steps = static_cast<std::size_t>(ToneMapTables::kSteps);
    const auto pairs = [](const auto& value_at) {
        std::vector<float> table(std::size_t{2} * (steps + 1));
        for (std::size_t i = 0; i <= steps; ++i) {
            const double here = value_at(static_cast<double>(i) / static_cast<double>(steps));
            const double next = value_at(static_cast<double>(i + 1) / static_cast<double>(steps));
            table[2 * i] = static_cast<float>(here);
            table[2 * i + 1] = static_cast<float>(next - here);
        }
        return table;
    };
    tables.light = pairs([&](double at) { return hdr_to_light(hdr.transfer, at); });
    tables.signal = pairs([](double at) { return sdr_signal(at * at * ToneMapTables::kMaxLight); });
    const ToneMapFactors factors = tone_map_factors(hdr);
    tables.gamut = factors.gamut;
    tables.peak_scale = factors.peak_scale;
    return tables;
}

}  // namespace tessivo
