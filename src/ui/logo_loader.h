#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/idle_screen_state.h"
#include "common/result.h"

namespace tessivo {

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // unmultiplied RGBA, rows from the top
};

// PNG, JPEG, GIF, BMP. Errors: "Failed to open image: {}" / "Failed to decode image: {}"
// with the decoder's reason in the placeholder.
Result<RgbaImage> load_image_file(const std::string& path);
Result<RgbaImage> decode_image(std::span<const unsigned char> bytes);

// The smallest part of `image` that holds every pixel that is not fully
// transparent, with one transparent pixel kept around it where the image has
// one, so its edges filter as the whole image's would. Only that part is
// uploaded: the built-in logo's is half its 1024x1024 (2 MB of texture saved).
// Empty (width 0) when nothing is visible.
ImagePart visible_part(const RgbaImage& image);

// The built-in logo. Start-up calls preload_default_logo() early to decode it
// on a worker thread; the first take waits for that result, later ones decode
// again. Nothing is kept here: the pixels live on as a texture (4 MB saved).
void preload_default_logo();
Result<RgbaImage> take_default_logo_image();

}  // namespace tessivo
