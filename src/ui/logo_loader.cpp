#include "ui/logo_loader.h"

#include <stb_image.h>

#include <cstring>
#include <fstream>
#include <future>
#include <memory>

#include "ui/embedded_assets.h"

namespace tessivo {
namespace {

Result<RgbaImage> decode(const unsigned char* data, size_t size, const char* prefix) {
    int w = 0, h = 0, channels = 0;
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
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error::make("Failed to open image: " + std::string(std::strerror(errno)));
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Error::make("Failed to open image: read error");
    return decode(bytes.data(), bytes.size(), "Failed to open image: ");
}

Result<RgbaImage> decode_image(std::span<const unsigned char> bytes) {
    return decode(bytes.data(), bytes.size(), "Failed to decode image: ");
}

namespace {

std::shared_future<Result<RgbaImage>>& default_logo_future() {
    static std::shared_future<Result<RgbaImage>> future =
        std::async(std::launch::async, [] { return decode_image(assets::default_logo_png()); }).share();
    return future;
}

}  // namespace

void preload_default_logo() { (void)default_logo_future(); }

const Result<RgbaImage>& default_logo_image() { return default_logo_future().get(); }

}  // namespace tessivo
