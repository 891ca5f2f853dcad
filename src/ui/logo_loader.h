#pragma once
#include <cstdint>
#include <future>
#include <mutex>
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

// What an external logo may be. The file is read whole before decoding, and
// the picture's size is read from its header before any pixel is: a small
// file may declare a picture of gigabytes. 8 megapixels hold a 3840x2160
// screen's worth (32 MiB once decoded).
inline constexpr uint64_t kMaxLogoFileBytes = uint64_t{32} << 20;
inline constexpr uint32_t kMaxLogoSide = 8192;
inline constexpr uint64_t kMaxLogoPixels = uint64_t{8} << 20;

// PNG, JPEG, GIF, BMP. Errors: "Failed to open image: {}" / "Failed to decode image: {}"
// with the reason in the placeholder: the decoder's, or why the file or its
// declared picture was refused (only a regular file within the limits above).
// Reads and decodes: for a worker thread, never the frame loop.
Result<RgbaImage> load_image_file(const std::string& path);
Result<RgbaImage> decode_image(std::span<const unsigned char> bytes);

// The smallest part of `image` that holds every pixel that is not fully
// transparent, with one transparent pixel kept around it where the image has
// one, so its edges filter as the whole image's would. Only that part is
// uploaded: the built-in logo's is half its 1024x1024 (2 MB of texture saved).
// Empty (width 0) when nothing is visible.
ImagePart visible_part(const RgbaImage& image);

// The built-in logo. Start-up calls preload() early to decode it on a worker
// thread; the first take waits for that result, later ones decode again.
// Nothing is kept here: the pixels live on as a texture (4 MB saved).
class DefaultLogoImage {
public:
    void preload();
    Result<RgbaImage> take();

private:
    std::mutex mutex_;  // guards the two below
    std::future<Result<RgbaImage>> preload_;
    bool preload_started_ = false;
};

}  // namespace tessivo
