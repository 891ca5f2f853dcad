/*
 * Builds the matrix and offset that turn a YUV sample into RGB, and applies them to single
 * samples. The bit depth and range flag give a scale and offset per channel, the luma weights give
 * the mixing of chroma into R, G and B, and yuv_to_rgb folds the scales into the matrix columns.
 * Applying the result is then one subtraction and one matrix product, with no range logic left.
 */
#include "player/yuv_to_rgb.h"

#include <algorithm>

namespace tessivo {
namespace {

struct LumaWeights {
    double red;
    double blue;
};

LumaWeights weights(YuvMatrix matrix) {
    switch (matrix) {
        case YuvMatrix::Bt601: return {0.299, 0.114};
        case YuvMatrix::Bt709: return {0.2126, 0.0722};
        case YuvMatrix::Bt2020: return {0.2627, 0.0593};
        case YuvMatrix::Fcc: return {0.30, 0.11};
        case YuvMatrix::Smpte240m: return {0.212, 0.087};
    }
    // A value that matches no case gets the Bt709 weights.
    return {0.2126, 0.0722};
}

}  // namespace

YuvToRgb yuv_to_rgb(const YuvFormat& format) {
    // Below 8 bits the shift by bits - 8 would be negative, which is undefined, so depths are held
    // to 8..16.
    const int bits = std::clamp(format.bits, 8, 16);
    const double largest = static_cast<double>((1 << bits) - 1);
    const double step = static_cast<double>(1 << (bits - 8));  // one 8-bit level in this depth's codes
    // Luma to 0..1 and chroma to -0.5..0.5: scale * (fraction - offset).
    double luma_scale = 1.0, luma_offset = 0.0;
    double chroma_scale = 1.0, chroma_offset = (128.0 * step) / largest;
    if (!format.full_range) {
        // Limited range at 10 bits has step 4: code 64 maps to 0 and code 940 to (940 - 64) / 876
        // = 1.
        luma_scale = largest / (219.0 * step);
        luma_offset = 16.0 * step / largest;
        chroma_scale = largest / (224.0 * step);
    }
    const auto [kr, kb] = weights(format.matrix);
    const double kg = 1.0 - kr - kb;
    const double cr_to_r = 2.0 * (1.0 - kr);
    const double cb_to_b = 2.0 * (1.0 - kb);
    const double cb_to_g = -2.0 * kb * (1.0 - kb) / kg;
    const double cr_to_g = -2.0 * kr * (1.0 - kr) / kg;
    const double rows[3][3] = {{1.0, 0.0, cr_to_r}, {1.0, cb_to_g, cr_to_g}, {1.0, cb_to_b, 0.0}};
    const double scales[3] = {luma_scale, chroma_scale, chroma_scale};
    YuvToRgb conversion;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            conversion.matrix[row * 3 + column] = static_cast<float>(rows[row][column] * scales[column]);
    conversion.offset = {static_cast<float>(luma_offset), static_cast<float>(chroma_offset),
                         static_cast<float>(chroma_offset)};
    return conversion;
}

std::array<float, 3> rgb_of(const YuvToRgb& conversion, const std::array<float, 3>& sample) {
    std::array<float, 3> rgb{};
    for (int row = 0; row < 3; ++row) {
        float sum = 0.0f;
        for (int column = 0; column < 3; ++column)
            sum += conversion.matrix[row * 3 + column] * (sample[column] - conversion.offset[column]);
        rgb[row] = std::clamp(sum, 0.0f, 1.0f);
    }
    return rgb;
}

}  // namespace tessivo
