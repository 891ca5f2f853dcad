// A logo file is refused before anything large happens: not a regular file,
// or a picture whose header declares more pixels than a logo may have (a few
// hundred bytes can declare gigabytes). A refused logo gives the built-in one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "support/scratch_folder.h"
#include "support/test_os.h"
#include "ui/logo_loading.h"

namespace tessivo {
namespace {

void put_u32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The signature and the header chunk of an 8-bit RGBA PNG: all the header there is.
std::string png_header(uint32_t width, uint32_t height) {
    std::string chunk = "IHDR";
    put_u32(chunk, width);
    put_u32(chunk, height);
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    put_u32(png, 13);
    png += chunk;
    put_u32(png, crc32(chunk));
    return png;
}

// Start of image and a baseline frame header for three components.
std::string jpeg_header(uint16_t width, uint16_t height) {
    std::string jpeg = "\xFF\xD8\xFF\xC0";
    jpeg += std::string("\x00\x11\x08", 3);
    jpeg += static_cast<char>(height >> 8);
    jpeg += static_cast<char>(height & 0xFF);
    jpeg += static_cast<char>(width >> 8);
    jpeg += static_cast<char>(width & 0xFF);
    jpeg += std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    return jpeg;
}

TEST(LogoLoading, FilesAndDeclaredPicturesBeyondTheLimitsAreRefusedUnread) {
    test::ScratchFolder dir;
    dir.write("huge.png", png_header(12000, 12000));
    dir.write("huge.jpg", jpeg_header(16000, 16000));
    dir.write("too-wide.png", png_header(9000, 10));
    dir.write("large.png", std::string(kMaxLogoFileBytes + 1, '\0'));
    const std::string too_large = "picture too large: ";
    const std::string limits = ", at most 8192 a side and 8388608 pixels";
    std::vector<std::pair<std::string, std::string>> cases = {
        {"huge.png", too_large + "12000x12000" + limits},
        {"huge.jpg", too_large + "16000x16000" + limits},
        {"too-wide.png", too_large + "9000x10" + limits},
        {"large.png", "File too large: 33554433 bytes, at most 33554432"},
    };
    if (!test::kWindows) {
        ASSERT_TRUE(test::make_fifo(dir.path("fifo.png")));
        cases.emplace_back("fifo.png", "Not a regular file (a FIFO)");
    }
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const LogoLoadResult loaded = load_logo(dir.path(name));
        ASSERT_TRUE(loaded.from_file.has_value());
        ASSERT_FALSE(loaded.from_file->ok());
        EXPECT_EQ(loaded.from_file->error().message, "Failed to open image: " + reason);
        ASSERT_TRUE(loaded.built_in.has_value());
        ASSERT_TRUE(loaded.built_in->ok()) << loaded.built_in->error().message;
        EXPECT_EQ((*loaded.built_in)->image.width, 1024u);
    }
}

TEST(LogoLoading, NoPathOrNoFileGivesTheBuiltInLogoSilently) {
    test::ScratchFolder dir;
    for (const std::string& path : {std::string(), dir.path("missing.png")}) {
        const LogoLoadResult loaded = load_logo(path);
        EXPECT_FALSE(loaded.from_file.has_value());
        ASSERT_TRUE(loaded.built_in.has_value() && loaded.built_in->ok());
    }
}

}  // namespace
}  // namespace tessivo
