#pragma once
// Paths to and from UTF-8 text the same way on every system: a std::string
// given to std::filesystem::path is read in the ANSI code page on Windows,
// which mangles non-ASCII names. On POSIX these are plain byte copies.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tessivo {

inline std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Absolute and normal, without a trailing separator, so that two spellings
// of one place ("videos/", "./videos") compare equal.
inline std::filesystem::path normal_absolute_path(std::string_view utf8) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path_from_utf8(utf8), ec).lexically_normal();
    if (p.has_parent_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

}  // namespace tessivo
