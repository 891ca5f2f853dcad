#include "player/video_library.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

#include "common/logging.h"
#include "common/utf8.h"
#include "os/regular_file.h"
#include "os/utf8_path.h"

namespace tessivo {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 5> VIDEO_EXTENSIONS = {"mp4", "mov", "avi", "mkv", "webm"};

// Text after the last "."; none for names without one, for names whose only
// "." leads (".webm" is a hidden file, not a video) and for "..".
std::optional<std::string_view> extension_of(std::string_view name) {
    if (name == "..") return std::nullopt;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// Lower-cases as full Unicode lower-casing would, as far as comparing with the
// ASCII extensions goes: of all non-ASCII characters only KELVIN SIGN (U+212A)
// lower-cases to pure ASCII ("k"), so it is the one mapped; everything else
// non-ASCII is kept and can never match.
std::string lower_for_matching(std::string_view text) {
    constexpr std::string_view KELVIN_SIGN = "\xE2\x84\xAA";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, KELVIN_SIGN.size()) == KELVIN_SIGN) {
            out.push_back('k');
            i += KELVIN_SIGN.size();
            continue;
        }
        const char c = text[i++];
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

bool has_video_extension(std::string_view name) {
    const auto extension = extension_of(name);
    if (!extension) return false;
    const std::string lowered = lower_for_matching(*extension);
    return std::find(VIDEO_EXTENSIONS.begin(), VIDEO_EXTENSIONS.end(), lowered) != VIDEO_EXTENSIONS.end();
}

// The name with each byte of an invalid sequence written as \xNN, so that
// the operator can find the file; the rest as it is.
std::string escaped_name(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        // UTF-8 is a prefix code: the shortest valid sequence here is the character.
        size_t length = 1;
        while (length <= 4 && (i + length > bytes.size() || !is_valid_utf8(bytes.substr(i, length)))) ++length;
        if (length <= 4) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[i]));
        out += hex;
        ++i;
    }
    return out;
}

// A name that is not UTF-8 cannot be stored as the file's own name in the
// UTF-8 mapping and settings files, and a name with replacement characters
// in its place opens no file: such a file is left out of every list, with
// one warning per file for as long as the kiosk runs.
void warn_unlisted_once(const fs::path& file, std::string_view name) {
    static std::mutex mutex;
    static std::set<fs::path> warned;
    {
        std::lock_guard lock(mutex);
        if (!warned.insert(file).second) return;
    }
    logs::player().warn("Video file name is not valid UTF-8, left out of the lists: {}", escaped_name(name));
}

}  // namespace

Result<std::vector<std::string>> list_videos(const std::string& folder) {
    // False both when the path is missing and when its metadata cannot be read.
    if (!file_exists(folder)) return Error::make("Video directory not found: " + folder);
    const fs::path dir = path_from_utf8(folder);
    std::error_code ec;

    fs::directory_iterator it(dir, ec);
    if (ec) return Error::make("Failed to read video directory: " + folder, ec.message());

    std::vector<std::string> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return Error::make(ec.message());
        // Follows links: a link to a file counts, a folder never does. An
        // entry whose status cannot be read is simply not a video.
        std::error_code status_ec;
        if (!fs::is_regular_file(it->path(), status_ec)) continue;
        const std::string raw_name = utf8_of(it->path().filename());
        if (!has_video_extension(raw_name)) continue;
        if (!is_valid_utf8(raw_name)) {
            warn_unlisted_once(it->path(), raw_name);
            continue;
        }
        names.push_back(raw_name);
    }
    // increment() reports its failure after the loop condition has been
    // checked, so the last one is seen here.
    if (ec) return Error::make(ec.message());

    std::stable_sort(names.begin(), names.end());  // std::string compares bytes as unsigned
    return names;
}

Result<std::vector<std::string>> playlist(const Config& config, const VideoLister& list) {
    if (!config.playback.video_order.empty()) return config.playback.video_order;
    return list(config.video_directory);
}

std::optional<size_t> next_video_index(const std::optional<std::string>& current,
                                       const std::vector<std::string>& playlist, bool loop_playlist) {
    if (playlist.empty()) return std::nullopt;
    size_t candidate = 1;  // an unknown current video continues with the second entry
    if (current) {
        const auto found = std::find(playlist.begin(), playlist.end(), *current);
        if (found != playlist.end()) candidate = static_cast<size_t>(found - playlist.begin()) + 1;
    }
    if (candidate < playlist.size()) return candidate;
    if (loop_playlist) return 0;
    return std::nullopt;
}

std::string video_path(const std::string& folder, const std::string& name) {
    return utf8_of(path_from_utf8(folder) / path_from_utf8(name));
}

}  // namespace tessivo
