#include "ui/logo_loader.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <future>
#include <memory>
#include <mutex>

#include "os/regular_file.h"
#include "ui/embedded_assets.h"

namespace tessivo {
namespace {

Result<RgbaImage> decode(const unsigned char* data, size_t size, const char* prefix) {
    int w = 0, h = 0, channels = 0;
    if (size > static_cast<size_t>(INT_MAX)) return Error::make(std::string(prefix) + "file too large");
    if (stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels) != 0) {
        const auto width = static_cast<uint64_t>(w), height = static_cast<uint64_t>(h);
        if (width > kMaxLogoSide || height > kMaxLogoSide || width * height > kMaxLogoPixels)
            return Error::make(std::string(prefix) + "picture too large: " + std::to_string(w) + "x" +
                               std::to_string(h) + ", at most " + std::to_string(kMaxLogoSide) + " a side and " +
                               std::to_string(kMaxLogoPixels) + " pixels");
    }
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4), stbi_image_free);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        return Error::make(std::string(prefix) + (reason ? reason : "unknown error"));
    }
    RgbaImage image;
    image.width = static_cast<uint32_t>(w);
    image.height = static_cast<uint32_t>(h);
    image.pixels.assign(pixels.get(), pixels.get() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return image;
}

}  // namespace

Result<RgbaImage> load_image_file(const std::string& path) {
    const auto bytes = read_regular_file(path, kMaxLogoFileBytes);
    if (!bytes) return Error::make("Failed to open image: " + bytes.error().message);
    return decode(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), "Failed to open image: ");
}

ImagePart visible_part(const RgbaImage& image) {
    const uint32_t w = image.width, h = image.height;
    // The bounds start inside out, so an image with no visible pixel leaves left >= right. Rows
    // are read downwards, which is why bottom needs no max.
    uint32_t left = w, right = 0, top = h, bottom = 0;  // right and bottom exclusive
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * w * 4;
        for (uint32_t x = 0; x < w; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    ImagePart part{.image_width = w, .image_height = h};
    if (left >= right) return part;
    // Widens by one pixel but stays inside the image: visible columns 3 to 5 of 10 give left 3 and
    // right 6, then 2 and 7, so a width of 5.
    left = left > 0 ? left - 1 : 0;
    top = top > 0 ? top - 1 : 0;
    right = std::min(right + 1, w);
    bottom = std::min(bottom + 1, h);
    part.x = left;
    part.y = top;
    part.width = right - left;
    part.height = bottom - top;
    return part;
}

Result<RgbaImage> decode_image(std::span<const unsigned char> bytes) {
    return decode(bytes.data(), bytes.size(), "Failed to decode image: ");
}

void DefaultLogoImage::preload() {
    std::lock_guard lock(mutex_);
    if (preload_started_) return;
    preload_started_ = true;
    preload_ = std::async(std::launch::async, [] { return decode_image(assets::default_logo_png()); });
}

Result<RgbaImage> DefaultLogoImage::take() {
    std::unique_lock lock(mutex_);
    if (preload_.valid()) return preload_.get();  // leaves the future empty
    lock.unlock();
    return decode_image(assets::default_logo_png());
}

}  // namespace tessivo
