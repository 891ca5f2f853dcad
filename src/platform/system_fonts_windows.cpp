#include "platform/system_fonts.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "common/logging.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

struct InstalledFont {
    const wchar_t* file;  // in the system's Fonts folder
    int face;
};

// Fonts every Windows 10 and 11 PC has: Arial (Latin, Greek, Cyrillic,
// Hebrew), then Microsoft YaHei (Chinese, with kana) and Malgun Gothic (Korean).
constexpr InstalledFont FALLBACKS[] = {{L"arial.ttf", 0}, {L"msyh.ttc", 0}, {L"malgun.ttf", 0}};

std::wstring fonts_folder() {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\Fonts\\";
    return std::wstring(windows, n) + L"\\Fonts\\";
}

// Mapped read-only, as on Linux: pages are read as glyphs need them.
std::optional<FontFile> map_font(const std::wstring& path, int face) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    LARGE_INTEGER size{};
    HANDLE mapping = nullptr;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
        mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    const void* bytes = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping) CloseHandle(mapping);  // the view keeps the mapping alive
    if (!bytes) {
        logs::ui().warn("Failed to read font file: {}", narrow(path));
        return std::nullopt;
    }
    std::shared_ptr<const void> keep(bytes, [](const void* p) { UnmapViewOfFile(p); });
    return FontFile{
        {static_cast<const unsigned char*>(bytes), static_cast<size_t>(size.QuadPart)}, face, std::move(keep)};
}

}  // namespace

std::vector<FontFile> open_fallback_fonts() {
    const std::wstring folder = fonts_folder();
    std::vector<FontFile> files;
    for (const InstalledFont& font : FALLBACKS)
        if (auto file = map_font(folder + font.file, font.face)) files.push_back(std::move(*file));
    return files;
}

}  // namespace tessivo
