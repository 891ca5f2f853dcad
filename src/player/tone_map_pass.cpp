#include "player/tone_map_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
// Eight pixels at a time where the processor has AVX2 and FMA (chosen
// when running): the pass takes half the time.
#define TESSIVO_AVX2 __attribute__((target("avx2,fma")))
#endif

namespace tessivo {
namespace {

constexpr float kKr = 0.2126f, kKb = 0.0722f, kKg = 1.0f - kKr - kKb;
constexpr float kSteps = static_cast<float>(ToneMapTables::kSteps);
// Hable's curve.
constexpr float kA = 0.15f, kB = 0.50f, kC = 0.10f, kD = 0.20f, kE = 0.02f, kF = 0.30f;
// The codes of 8-bit video range, as sdr_clip gives them.
constexpr float kLumaLow = -16.0f / 219.0f, kLumaHigh = 239.0f / 219.0f;
constexpr float kChromaLow = -128.0f / 224.0f, kChromaHigh = 127.0f / 224.0f;

uint16_t word_at(const uint8_t* row, int x) {
    uint16_t word = 0;
    std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 2, sizeof word);
    return word;
}

// A table of (value, step) pairs at `position` (0 to kSteps).
float lookup(const float* table, float position) {
    const auto i = static_cast<std::ptrdiff_t>(position);
    return table[2 * i] + (position - static_cast<float>(i)) * table[2 * i + 1];
}

uint8_t level(float signal) { return static_cast<uint8_t>(std::lround(std::clamp(signal, 0.0f, 1.0f) * 255.0f)); }

struct Row {
    const uint8_t* y0;
    const uint8_t* y1;  // the second luma row of a halved picture
    const uint8_t* u;
    const uint8_t* v;
    uint8_t* out;
};

// Pixels [from, to) of one row, one at a time.
void pixels(const ToneMapTables& t, const Row& row, bool halve, int from, int to) {
    const auto& m = t.to_rgb;
    const auto& g = t.gamut;
    for (int x = from; x < to; ++x) {
        const float luma = halve ? 0.25f * static_cast<float>(word_at(row.y0, 2 * x) + word_at(row.y0, 2 * x + 1) +
                                                              word_at(row.y1, 2 * x) + word_at(row.y1, 2 * x + 1))
                                 : static_cast<float>(word_at(row.y0, x));
        const float s0 = luma - t.offset[0];
        const float s1 = static_cast<float>(word_at(row.u, x)) - t.offset[1];
        const float s2 = static_cast<float>(word_at(row.v, x)) - t.offset[2];
        float wide[3];
        for (std::size_t c = 0; c < 3; ++c) {
            const float coded = m[c * 3] * s0 + m[c * 3 + 1] * s1 + m[c * 3 + 2] * s2;
            wide[c] = lookup(t.light.data(), std::clamp(coded, 0.0f, 1.0f) * kSteps);
        }
        float lin[3];
        for (std::size_t c = 0; c < 3; ++c)
            lin[c] = g[c * 3] * wide[0] + g[c * 3 + 1] * wide[1] + g[c * 3 + 2] * wide[2];
        const float top = std::max(std::max(lin[0], lin[1]), std::max(lin[2], 1e-6f));
        // hable(top) * peak_scale / top, with one division.
        const float numerator = top * (top * kA + kB * kC) + kD * kE;
        const float denominator = top * (top * kA + kB) + kD * kF;
        const float scale = (numerator - denominator * (kE / kF)) * t.peak_scale / (denominator * top);
        float sdr[3];
        for (int c = 0; c < 3; ++c) {
            const float l = lin[c] * scale;
            const float at =
                std::sqrt(std::min(std::abs(l), ToneMapTables::kMaxLight) * (1.0f / ToneMapTables::kMaxLight));
            sdr[c] = std::copysign(lookup(t.signal.data(), at * kSteps), l);
        }
        const float y = std::clamp(kKr * sdr[0] + kKg * sdr[1] + kKb * sdr[2], kLumaLow, kLumaHigh);
        const float cb = std::clamp((sdr[2] - y) * (0.5f / (1.0f - kKb)), kChromaLow, kChromaHigh);
        const float cr = std::clamp((sdr[0] - y) * (0.5f / (1.0f - kKr)), kChromaLow, kChromaHigh);
        const float red = y + 2.0f * (1.0f - kKr) * cr;
        const float blue = y + 2.0f * (1.0f - kKb) * cb;
        const float green = (y - kKr * red - kKb * blue) * (1.0f / kKg);
        uint8_t* px = row.out + static_cast<std::ptrdiff_t>(x) * 4;
        px[0] = level(blue);
        px[1] = level(green);
        px[2] = level(red);
        px[3] = 255;
    }
}

#if defined(__SSE2__)
// The same, four pixels at a time; returns where it stopped.
class FourAtATime {
public:
    explicit FourAtATime(const ToneMapTables& t) : t_(t) {
        for (int i = 0; i < 9; ++i) {
            m_[i] = _mm_set1_ps(t.to_rgb[static_cast<std::size_t>(i)]);
            g_[i] = _mm_set1_ps(t.gamut[static_cast<std::size_t>(i)]);
        }
        for (int i = 0; i < 3; ++i) offset_[i] = _mm_set1_ps(t.offset[static_cast<std::size_t>(i)]);
    }

    // Pixels from `from` on; returns how many it did.
    int run(const Row& row, bool halve, int width, int from) const {
        int x = from;
        for (; x + 4 <= width; x += 4) {
            const __m128 s0 = _mm_sub_ps(halve ? halved_luma(row, x) : words(row.y0, x), offset_[0]);
            const __m128 s1 = _mm_sub_ps(words(row.u, x), offset_[1]);
            const __m128 s2 = _mm_sub_ps(words(row.v, x), offset_[2]);
            // Every YUV matrix has the same luma column, no Cb in red and no
            // Cr in blue.
            const __m128 luma = _mm_mul_ps(m_[0], s0);
            const __m128 coded[3] = {
                _mm_add_ps(luma, _mm_mul_ps(m_[2], s2)),
                _mm_add_ps(_mm_add_ps(luma, _mm_mul_ps(m_[4], s1)), _mm_mul_ps(m_[5], s2)),
                _mm_add_ps(luma, _mm_mul_ps(m_[7], s1)),
            };
            __m128 wide[3];
            for (int c = 0; c < 3; ++c) {
                const __m128 at = _mm_mul_ps(_mm_min_ps(_mm_max_ps(coded[c], _mm_setzero_ps()), _mm_set1_ps(1.0f)),
                                             _mm_set1_ps(kSteps));
                wide[c] = lookup4(t_.light.data(), at);
            }
            __m128 lin[3];
            for (std::size_t c = 0; c < 3; ++c) {
                lin[c] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(g_[c * 3], wide[0]), _mm_mul_ps(g_[c * 3 + 1], wide[1])),
                                    _mm_mul_ps(g_[c * 3 + 2], wide[2]));
            }
            const __m128 top = _mm_max_ps(_mm_max_ps(lin[0], lin[1]), _mm_max_ps(lin[2], _mm_set1_ps(1e-6f)));
            const __m128 numerator =
                _mm_add_ps(_mm_mul_ps(top, _mm_add_ps(_mm_mul_ps(top, _mm_set1_ps(kA)), _mm_set1_ps(kB * kC))),
                           _mm_set1_ps(kD * kE));
            const __m128 denominator = _mm_add_ps(
                _mm_mul_ps(top, _mm_add_ps(_mm_mul_ps(top, _mm_set1_ps(kA)), _mm_set1_ps(kB))), _mm_set1_ps(kD * kF));
            // The reciprocal's 12 bits are a hundredth of a level here.
            const __m128 scale =
                _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(numerator, _mm_mul_ps(denominator, _mm_set1_ps(kE / kF))),
                                      _mm_set1_ps(t_.peak_scale)),
                           _mm_rcp_ps(_mm_mul_ps(denominator, top)));
            const __m128 sign_bit = _mm_set1_ps(-0.0f);
            __m128 sdr[3];
            for (int c = 0; c < 3; ++c) {
                const __m128 l = _mm_mul_ps(lin[c], scale);
                // sqrt(x) as x / sqrt(x) by the 12-bit reciprocal square root,
                // with x kept off 0.
                const __m128 fraction =
                    _mm_max_ps(_mm_mul_ps(_mm_min_ps(_mm_andnot_ps(sign_bit, l), _mm_set1_ps(ToneMapTables::kMaxLight)),
                                          _mm_set1_ps(1.0f / ToneMapTables::kMaxLight)),
                               _mm_set1_ps(1e-12f));
                const __m128 at = _mm_mul_ps(_mm_mul_ps(fraction, _mm_rsqrt_ps(fraction)), _mm_set1_ps(kSteps));
                sdr[c] = _mm_or_ps(lookup4(t_.signal.data(), at), _mm_and_ps(sign_bit, l));
            }
            const __m128 y =
                clamp(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(kKr), sdr[0]), _mm_mul_ps(_mm_set1_ps(kKg), sdr[1])),
                                 _mm_mul_ps(_mm_set1_ps(kKb), sdr[2])),
                      kLumaLow, kLumaHigh);
            const __m128 cb =
                clamp(_mm_mul_ps(_mm_sub_ps(sdr[2], y), _mm_set1_ps(0.5f / (1.0f - kKb))), kChromaLow, kChromaHigh);
            const __m128 cr =
                clamp(_mm_mul_ps(_mm_sub_ps(sdr[0], y), _mm_set1_ps(0.5f / (1.0f - kKr))), kChromaLow, kChromaHigh);
            const __m128 red = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(2.0f * (1.0f - kKr)), cr));
            const __m128 blue = _mm_add_ps(y, _mm_mul_ps(_mm_set1_ps(2.0f * (1.0f - kKb)), cb));
            const __m128 green = _mm_mul_ps(
                _mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(_mm_set1_ps(kKr), red)), _mm_mul_ps(_mm_set1_ps(kKb), blue)),
                _mm_set1_ps(1.0f / kKg));
            const __m128i bgra = _mm_or_si128(
                _mm_or_si128(levels(blue), _mm_slli_epi32(levels(green), 8)),
                _mm_or_si128(_mm_slli_epi32(levels(red), 16), _mm_set1_epi32(static_cast<int>(0xff000000u))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row.out + static_cast<std::ptrdiff_t>(x) * 4), bgra);
        }
        return x - from;
    }

private:
    static __m128 words(const uint8_t* row, int x) {
        const __m128i four =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + static_cast<std::ptrdiff_t>(x) * 2));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(four, _mm_setzero_si128()));
    }
    // The mean of each 2 x 2 block under pixels x to x + 3.
    static __m128 halved_luma(const Row& row, int x) {
        const auto eight = [&](const uint8_t* luma) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + static_cast<std::ptrdiff_t>(x) * 4));
        };
        const __m128i ones = _mm_set1_epi16(1);  // 10-bit samples add as signed words
        const __m128i sums = _mm_add_epi32(_mm_madd_epi16(eight(row.y0), ones), _mm_madd_epi16(eight(row.y1), ones));
        return _mm_mul_ps(_mm_cvtepi32_ps(sums), _mm_set1_ps(0.25f));
    }
    static __m128 clamp(__m128 v, float low, float high) {
        return _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(low)), _mm_set1_ps(high));
    }
    // Four (value, step) pairs of `table` at `at`, interpolated.
    static __m128 lookup4(const float* table, __m128 at) {
        const __m128i index = _mm_cvttps_epi32(at);
        const auto pair = [&](__m128i lane) {
            return reinterpret_cast<const __m64*>(table + 2 * static_cast<std::ptrdiff_t>(_mm_cvtsi128_si32(lane)));
        };
        const __m128 first =
            _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(index)), pair(_mm_shuffle_epi32(index, 1)));
        const __m128 second = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(_mm_shuffle_epi32(index, 2))),
                                           pair(_mm_shuffle_epi32(index, 3)));
        const __m128 values = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 steps = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
        return _mm_add_ps(values, _mm_mul_ps(_mm_sub_ps(at, _mm_cvtepi32_ps(index)), steps));
    }
    // 0..1 to 0..255 in each 32-bit lane, rounded.
    static __m128i levels(__m128 v) {
        const __m128 scaled = _mm_add_ps(_mm_mul_ps(clamp(v, 0.0f, 1.0f), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f));
        return _mm_cvttps_epi32(scaled);
    }

    const ToneMapTables& t_;
    __m128 m_[9], g_[9], offset_[3];
};

// The same as FourAtATime, eight pixels at a time.
TESSIVO_AVX2 __m256 avx_words(const uint8_t* row, int x) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + static_cast<std::ptrdiff_t>(x) * 2));
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(eight));
}

TESSIVO_AVX2 __m256 avx_halved_luma(const Row& row, int x) {
    const __m256i ones = _mm256_set1_epi16(1);
    const auto* top = reinterpret_cast<const __m256i*>(row.y0 + static_cast<std::ptrdiff_t>(x) * 4);
    const auto* bottom = reinterpret_cast<const __m256i*>(row.y1 + static_cast<std::ptrdiff_t>(x) * 4);
    const __m256i sums = _mm256_add_epi32(_mm256_madd_epi16(_mm256_loadu_si256(top), ones),
                                          _mm256_madd_epi16(_mm256_loadu_si256(bottom), ones));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(sums), _mm256_set1_ps(0.25f));
}

TESSIVO_AVX2 __m256 avx_clamp(__m256 v, float low, float high) {
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(low)), _mm256_set1_ps(high));
}

// Four (value, step) pairs at the lanes' indices: loads of each pair are
// faster than gathers here.
TESSIVO_AVX2 void avx_pairs(const float* table, __m128i lanes, __m128& values, __m128& steps) {
    const auto* a = reinterpret_cast<const __m64*>(table + 2 * static_cast<std::ptrdiff_t>(_mm_cvtsi128_si32(lanes)));
    const auto* b =
        reinterpret_cast<const __m64*>(table + 2 * static_cast<std::ptrdiff_t>(_mm_extract_epi32(lanes, 1)));
    const auto* c =
        reinterpret_cast<const __m64*>(table + 2 * static_cast<std::ptrdiff_t>(_mm_extract_epi32(lanes, 2)));
    const auto* d =
        reinterpret_cast<const __m64*>(table + 2 * static_cast<std::ptrdiff_t>(_mm_extract_epi32(lanes, 3)));
    const __m128 first = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), a), b);
    const __m128 second = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), c), d);
    values = _mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    steps = _mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
}

TESSIVO_AVX2 __m256 avx_lookup(const float* table, __m256 at) {
    const __m256i index = _mm256_cvttps_epi32(at);
    __m128 low_values, low_steps, high_values, high_steps;
    avx_pairs(table, _mm256_castsi256_si128(index), low_values, low_steps);
    avx_pairs(table, _mm256_extracti128_si256(index, 1), high_values, high_steps);
    const __m256 values = _mm256_insertf128_ps(_mm256_castps128_ps256(low_values), high_values, 1);
    const __m256 steps = _mm256_insertf128_ps(_mm256_castps128_ps256(low_steps), high_steps, 1);
    return _mm256_fmadd_ps(_mm256_sub_ps(at, _mm256_cvtepi32_ps(index)), steps, values);
}

TESSIVO_AVX2 __m256i avx_levels(__m256 v) {
    return _mm256_cvttps_epi32(_mm256_fmadd_ps(avx_clamp(v, 0.0f, 1.0f), _mm256_set1_ps(255.0f), _mm256_set1_ps(0.5f)));
}

TESSIVO_AVX2 int eight_at_a_time(const ToneMapTables& t, const Row& row, bool halve, int width) {
    const auto& m = t.to_rgb;
    const auto& g = t.gamut;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256 s0 =
            _mm256_sub_ps(halve ? avx_halved_luma(row, x) : avx_words(row.y0, x), _mm256_set1_ps(t.offset[0]));
        const __m256 s1 = _mm256_sub_ps(avx_words(row.u, x), _mm256_set1_ps(t.offset[1]));
        const __m256 s2 = _mm256_sub_ps(avx_words(row.v, x), _mm256_set1_ps(t.offset[2]));
        const __m256 luma = _mm256_mul_ps(_mm256_set1_ps(m[0]), s0);
        const __m256 coded[3] = {
            _mm256_fmadd_ps(_mm256_set1_ps(m[2]), s2, luma),
            _mm256_fmadd_ps(_mm256_set1_ps(m[5]), s2, _mm256_fmadd_ps(_mm256_set1_ps(m[4]), s1, luma)),
            _mm256_fmadd_ps(_mm256_set1_ps(m[7]), s1, luma),
        };
        __m256 wide[3];
        for (std::size_t i = 0; i < 3; ++i)
            wide[i] =
                avx_lookup(t.light.data(), _mm256_mul_ps(avx_clamp(coded[i], 0.0f, 1.0f), _mm256_set1_ps(kSteps)));
        __m256 lin[3];
        for (std::size_t i = 0; i < 3; ++i) {
            lin[i] = _mm256_fmadd_ps(_mm256_set1_ps(g[i * 3 + 2]), wide[2],
                                     _mm256_fmadd_ps(_mm256_set1_ps(g[i * 3 + 1]), wide[1],
                                                     _mm256_mul_ps(_mm256_set1_ps(g[i * 3]), wide[0])));
        }
        const __m256 top = _mm256_max_ps(_mm256_max_ps(lin[0], lin[1]), _mm256_max_ps(lin[2], _mm256_set1_ps(1e-6f)));
        const __m256 numerator = _mm256_fmadd_ps(top, _mm256_fmadd_ps(top, _mm256_set1_ps(kA), _mm256_set1_ps(kB * kC)),
                                                 _mm256_set1_ps(kD * kE));
        const __m256 denominator =
            _mm256_fmadd_ps(top, _mm256_fmadd_ps(top, _mm256_set1_ps(kA), _mm256_set1_ps(kB)), _mm256_set1_ps(kD * kF));
        const __m256 scale =
            _mm256_mul_ps(_mm256_mul_ps(_mm256_fnmadd_ps(denominator, _mm256_set1_ps(kE / kF), numerator),
                                        _mm256_set1_ps(t.peak_scale)),
                          _mm256_rcp_ps(_mm256_mul_ps(denominator, top)));
        const __m256 sign_bit = _mm256_set1_ps(-0.0f);
        __m256 sdr[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const __m256 l = _mm256_mul_ps(lin[i], scale);
            const __m256 fraction = _mm256_max_ps(
                _mm256_mul_ps(_mm256_min_ps(_mm256_andnot_ps(sign_bit, l), _mm256_set1_ps(ToneMapTables::kMaxLight)),
                              _mm256_set1_ps(1.0f / ToneMapTables::kMaxLight)),
                _mm256_set1_ps(1e-12f));
            const __m256 at = _mm256_mul_ps(_mm256_mul_ps(fraction, _mm256_rsqrt_ps(fraction)), _mm256_set1_ps(kSteps));
            sdr[i] = _mm256_or_ps(avx_lookup(t.signal.data(), at), _mm256_and_ps(sign_bit, l));
        }
        const __m256 y = avx_clamp(
            _mm256_fmadd_ps(_mm256_set1_ps(kKb), sdr[2],
                            _mm256_fmadd_ps(_mm256_set1_ps(kKg), sdr[1], _mm256_mul_ps(_mm256_set1_ps(kKr), sdr[0]))),
            kLumaLow, kLumaHigh);
        const __m256 cb = avx_clamp(_mm256_mul_ps(_mm256_sub_ps(sdr[2], y), _mm256_set1_ps(0.5f / (1.0f - kKb))),
                                    kChromaLow, kChromaHigh);
        const __m256 cr = avx_clamp(_mm256_mul_ps(_mm256_sub_ps(sdr[0], y), _mm256_set1_ps(0.5f / (1.0f - kKr))),
                                    kChromaLow, kChromaHigh);
        const __m256 red = _mm256_fmadd_ps(_mm256_set1_ps(2.0f * (1.0f - kKr)), cr, y);
        const __m256 blue = _mm256_fmadd_ps(_mm256_set1_ps(2.0f * (1.0f - kKb)), cb, y);
        const __m256 green =
            _mm256_mul_ps(_mm256_fnmadd_ps(_mm256_set1_ps(kKb), blue, _mm256_fnmadd_ps(_mm256_set1_ps(kKr), red, y)),
                          _mm256_set1_ps(1.0f / kKg));
        const __m256i bgra = _mm256_or_si256(
            _mm256_or_si256(avx_levels(blue), _mm256_slli_epi32(avx_levels(green), 8)),
            _mm256_or_si256(_mm256_slli_epi32(avx_levels(red), 16), _mm256_set1_epi32(static_cast<int>(0xff000000u))));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.out + static_cast<std::ptrdiff_t>(x) * 4), bgra);
    }
    return x;
}

bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}
#endif

}  // namespace

void tone_map_rows(const ToneMapTables& tables, const HdrPlanes& planes, int width, int first_row, int end_row,
                   uint8_t* dst, int dst_stride) {
#if defined(__SSE2__)
    const FourAtATime four(tables);
    const bool avx2 = has_avx2();
#endif
    for (int r = first_row; r < end_row; ++r) {
        const uint8_t* y0 = planes.y + static_cast<std::ptrdiff_t>(planes.halve ? 2 * r : r) * planes.y_stride;
        const Row row{y0, planes.halve ? y0 + planes.y_stride : y0,
                      planes.u + static_cast<std::ptrdiff_t>(r) * planes.u_stride,
                      planes.v + static_cast<std::ptrdiff_t>(r) * planes.v_stride,
                      dst + static_cast<std::ptrdiff_t>(r - first_row) * dst_stride};
        int done = 0;
#if defined(__SSE2__)
        if (avx2) done = eight_at_a_time(tables, row, planes.halve, width);
        done += four.run(row, planes.halve, width, done);
#endif
        pixels(tables, row, planes.halve, done, width);
    }
}

}  // namespace tessivo
