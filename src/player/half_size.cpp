/*
 * Shrinks a plane by averaging 2 x 2 blocks, eight output samples at a time with SSE2 and singly
 * for the rest of each row. Both paths compute (sum + 2) >> 2, so a sample comes out the same
 * whichever handles it.
 */
#include "player/half_size.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessivo {

void halve_plane(const uint8_t* src, int src_stride, int width, int height, uint8_t* dst, int dst_stride) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* top = src + static_cast<std::ptrdiff_t>(2 * y) * src_stride;
        const uint8_t* bottom = top + src_stride;
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dst_stride;
        std::ptrdiff_t x = 0;
#if defined(__SSE2__)
        // Eight samples at a time: each pair of bytes added as one 16-bit lane.
        const __m128i low_bytes = _mm_set1_epi16(0x00ff);
        const __m128i two = _mm_set1_epi16(2);
        const auto pair_sums = [&](const uint8_t* row) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            return _mm_add_epi16(_mm_and_si128(bytes, low_bytes), _mm_srli_epi16(bytes, 8));
        };
        // Eight outputs read 16 source bytes per row, so this bound keeps the loads within 2 *
        // width columns.
        for (; x + 8 <= std::ptrdiff_t{width}; x += 8) {
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(pair_sums(top + 2 * x), pair_sums(bottom + 2 * x)), two);
            // At most 4 * 255 + 2 = 1022, which fits a 16-bit lane.
            const __m128i mean = _mm_srli_epi16(sum, 2);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(mean, mean));
        }
#endif
        for (; x < std::ptrdiff_t{width}; ++x) {
            const int sum = top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1];
            // Samples 1, 2, 2 and 2 sum to 7, and 9 >> 2 gives 2.
            out[x] = static_cast<uint8_t>((sum + 2) >> 2);
        }
    }
}

}  // namespace tessivo
