/*
 * Turns image bytes into RGBA pixels and finds the part worth uploading. Files and memory share
 * one decoder, with a prefix that tells their errors apart. The built-in logo can be decoded ahead
 * on another thread: a mutex guards the future that carries the result, and taking it empties the
 * future.
 */
#include "ui/logo_loader.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>

#include "common/utf8_path.h"
#include "ui/embedded_assets.h"

namespace tessivo {
namespace {

Result<RgbaImage> decode(const unsigned char* data, size_t size, const char* prefix) {
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels gives RGBA whatever the file holds. The unique_ptr returns stb's
    // buffer through stb's own free function on both paths, after the pixels are copied.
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
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    if (!in) return Error::make("Failed to open image: " + std::string(std::strerror(errno)));
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Error::make("Failed to open image: read error");
    // A damaged or empty file fails here, under the same prefix as one that could not be opened.
    return decode(bytes.data(), bytes.size(), "Failed to open image: ");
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

namespace {

std::mutex g_preload_mutex;  // guards the two below
std::future<Result<RgbaImage>> g_preload;
bool g_preload_started = false;

}  // namespace

void preload_default_logo() {
    std::lock_guard lock(g_preload_mutex);
    // The flag stays set after the result is taken, so a later call starts no second decode.
    if (g_preload_started) return;
    g_preload_started = true;
    g_preload = std::async(std::launch::async, [] { return decode_image(assets::default_logo_png()); });
}

Result<RgbaImage> take_default_logo_image() {
    std::unique_lock lock(g_preload_mutex);
    // Waits with the mutex held: a second caller blocks until the first has its result, then finds
    // the future empty and decodes for itself, outside the lock.
    if (g_preload.valid()) return g_preload.get();  // leaves the future empty
    lock.unlock();
    return decode_image(assets::default_logo_png());
}

}  // namespace tessivo
