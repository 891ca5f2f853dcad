#include "player/display_size.h"

#include <algorithm>
#include <cmath>

namespace tessivo {

PictureSize display_size(int width, int height, SampleAspect aspect, int rotation) {
    PictureSize size{width, height};
    if (aspect.num > 0 && aspect.den > 0) {
        const double ratio = static_cast<double>(aspect.num) / aspect.den;
        if (ratio > 1.0 && ratio <= kMaxSampleAspect) {
            size.width = static_cast<int>(std::lround(width * ratio));
        } else if (ratio < 1.0 && ratio >= 1.0 / kMaxSampleAspect) {
            size.height = static_cast<int>(std::lround(height / ratio));
        }
    }
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    if (rotation == 90 || rotation == 270) std::swap(size.width, size.height);
    return size;
}

}  // namespace tessivo
