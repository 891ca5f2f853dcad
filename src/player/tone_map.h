#pragma once
// The arithmetic that shows an HDR picture (PQ or HLG, BT.2020 colours) on
// an SDR screen: the signal to light, BT.2020's colours into BT.709's,
// Hable's filmic curve on the brightest channel, and back to an SDR signal.
// It gives the SDR picture ffmpeg's zscale and tonemap=hable filters make of
// the same file (the version an editor or a transcoding service shows), so a
// video looks on the kiosk as it did where it was made.
// Light is in units of SDR white (100 cd/m2).
#include <array>
#include <vector>

#include "player/video_frame.h"

namespace tessivo {

using Matrix3 = std::array<double, 9>;  // row-major

// A PQ signal (0..1) to light: 100 is PQ's 10,000 cd/m2.
double pq_to_light(double signal);
// An HLG signal (0..1) to light on a 1000 cd/m2 display: the scene's light,
// raised to the display's gamma of 1.2 channel by channel (as zscale does);
// a full signal is 10.
double hlg_to_light(double signal);
// Light of either HDR curve; an SDR `transfer` is taken as PQ.
double hdr_to_light(Transfer transfer, double signal);
// Hable's filmic curve ("Uncharted 2"), before its scaling to the peak.
double hable(double x);
// The SDR signal of linear BT.709 light (1 = white) for a display of gamma
// 2.4 (BT.1886); light outside BT.709's gamut (below 0) keeps its sign.
double sdr_signal(double light);

// Linear BT.2020 RGB to linear BT.709 RGB, from the primaries and the D65
// white they share.
Matrix3 bt2020_to_bt709();

// The peak the tone curve keeps, in units of SDR white, from a stream's
// brightest pixel (MaxCLL) or else its mastering display's maximum, both in
// cd/m2 and 0 when unknown; 1000 cd/m2 when neither is known. Kept between
// SDR white and PQ's 10,000 cd/m2.
float hdr_peak(double max_content_light, double mastering_max_luminance);

// Linear BT.709 light, tone-mapped, to the SDR R'G'B' (each 0..1) shown:
// colours beyond BT.709 are clipped as an 8-bit video-range SDR file holds
// them (luma and each colour difference within their codes) and then on
// screen, rather than channel by channel.
std::array<double, 3> sdr_clip(const std::array<double, 3>& signal);

// The SDR R'G'B' (each 0..1) of one sample triple (fractions of the largest
// code, as yuv_to_rgb takes them) of a picture of `format` coded as `hdr`
// says. The reference for the faster forms below.
std::array<double, 3> sdr_rgb(const YuvFormat& format, const HdrSignal& hdr, const std::array<float, 3>& sample);

// The factors of that conversion after the light: BT.2020 to BT.709 (or
// none) and 1 / hable(peak).
struct ToneMapFactors {
    std::array<float, 9> gamut{};  // row-major
    float peak_scale = 1.0f;
};
ToneMapFactors tone_map_factors(const HdrSignal& hdr);

// The same conversion as tables and factors in floats, for a pass over
// every pixel of a picture: built once per video.
struct ToneMapTables {
    static constexpr int kSteps = 4096;       // steps over each table's range
    static constexpr float kMaxLight = 8.0f;  // the largest light `signal` covers; more is clipped anyway
    std::array<float, 9> to_rgb{};            // sample codes (minus `offset`) to R'G'B', row-major
    std::array<float, 3> offset{};
    // Each table holds, for the points 0 to kSteps, a pair: the value there
    // and the step to the next, read with one load and interpolated.
    std::vector<float> light;   // R'G'B' s (0..1) to light, at s * kSteps
    std::vector<float> signal;  // |light| l to SDR signal, at sqrt(l / kMaxLight) * kSteps
    std::array<float, 9> gamut{};
    float peak_scale = 1.0f;  // 1 / hable(peak)
};

// For samples of `format`, coded as `hdr` says, read as integer codes.
ToneMapTables tone_map_tables(const YuvFormat& format, const HdrSignal& hdr);

}  // namespace tessivo
