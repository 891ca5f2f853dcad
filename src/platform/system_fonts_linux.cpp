#include "platform/system_fonts.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "common/logging.h"

namespace tessivo {
namespace {

struct InstalledFont {
    const char* path;
    int face;
};

// Debian's paths (fonts-dejavu-core, fonts-noto-cjk). The collection's first
// face: all of its faces hold the same characters, in regional forms.
constexpr InstalledFont FALLBACKS[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0},
};

// The whole file mapped read-only: pages are read as glyphs need them and go
// with the mapping, where a copy would stay in the heap (a CJK font is 19 MB).
std::optional<FontFile> map_font(const InstalledFont& font) {
    const int fd = ::open(font.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    void* bytes = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED) {
        logs::ui().warn("Failed to read font file: {}", font.path);
        return std::nullopt;
    }
    const auto size = static_cast<size_t>(st.st_size);
    std::shared_ptr<const void> keep(bytes, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
    return FontFile{{static_cast<const unsigned char*>(bytes), size}, font.face, std::move(keep)};
}

}  // namespace

std::vector<FontFile> open_fallback_fonts() {
    std::vector<FontFile> files;
    for (const InstalledFont& font : FALLBACKS)
        if (auto file = map_font(font)) files.push_back(std::move(*file));
    return files;
}

}  // namespace tessivo
