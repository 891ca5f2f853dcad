#include "player/media_check_cache.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "common/log_text.h"
#include "common/logging.h"
#include "os/regular_file.h"

namespace tessivo {
namespace {

using nlohmann::json;

constexpr int kFormatVersion = 1;
// Some hundred bytes a file: room for a folder of a hundred thousand.
constexpr uint64_t kMaxCacheBytes = uint64_t{64} << 20;

// JSON has no infinity: silence is stored as null.
json decibels(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }
double decibels(const json& value) {
    return value.is_number() ? value.get<double>() : -std::numeric_limits<double>::infinity();
}

json to_json(const FileStamp& stamp, const MediaCheck& r) {
    json entry{
        {"size", stamp.size},           {"modified", stamp.modified},     {"playable", r.playable},
        {"reason", r.reason},           {"duration", r.duration_seconds}, {"width", r.width},
        {"height", r.height},           {"video_codec", r.video_codec},   {"has_sound", r.has_sound},
        {"sound_codec", r.sound_codec}, {"sound_note", r.sound_note},     {"loudness_measured", r.loudness_measured}};
    if (r.loudness) {
        entry["integrated_lufs"] = decibels(r.loudness->integrated_lufs);
        entry["true_peak_dbtp"] = decibels(r.loudness->true_peak_dbtp);
    }
    return entry;
}

void from_json(const json& entry, FileStamp& stamp, MediaCheck& r) {
    stamp.size = entry.at("size").get<uint64_t>();
    stamp.modified = entry.at("modified").get<int64_t>();
    r.playable = entry.at("playable").get<bool>();
    r.reason = entry.at("reason").get<std::string>();
    r.duration_seconds = entry.at("duration").get<double>();
    r.width = entry.at("width").get<int>();
    r.height = entry.at("height").get<int>();
    r.video_codec = entry.at("video_codec").get<std::string>();
    r.has_sound = entry.at("has_sound").get<bool>();
    r.sound_codec = entry.at("sound_codec").get<std::string>();
    r.sound_note = entry.at("sound_note").get<std::string>();
    r.loudness_measured = entry.at("loudness_measured").get<bool>();
    if (entry.contains("integrated_lufs"))
        r.loudness = Loudness{decibels(entry.at("integrated_lufs")), decibels(entry.at("true_peak_dbtp"))};
}

}  // namespace

Result<MediaCheckCache> MediaCheckCache::parse(const std::string& text) {
    MediaCheckCache cache;
    try {
        const json document = json::parse(text);
        if (document.at("version").get<int>() != kFormatVersion) return Error::make("Unknown cache version");
        for (const auto& [name, entry] : document.at("files").items()) {
            Entry kept;
            from_json(entry, kept.stamp, kept.result);
            cache.entries_.emplace(name, std::move(kept));
        }
    } catch (const json::exception& e) { return Error::make("Malformed cache", e.what()); }
    return cache;
}

MediaCheckCache MediaCheckCache::load(const std::string& path) {
    if (!file_exists(path)) return {};
    auto text = read_regular_file(path, kMaxCacheBytes);
    auto cache = text ? parse(text.value()) : Result<MediaCheckCache>(text.error());
    if (cache) return std::move(cache.value());
    logs::player().warn("Ignoring the media check cache {}: {}", escape_control_characters(path),
                        cache.error().detailed());
    return {};
}

const MediaCheck* MediaCheckCache::find(const std::string& name, const FileStamp& stamp) const {
    const auto found = entries_.find(name);
    return found != entries_.end() && found->second.stamp == stamp ? &found->second.result : nullptr;
}

void MediaCheckCache::put(const std::string& name, const FileStamp& stamp, MediaCheck result) {
    entries_[name] = Entry{stamp, std::move(result)};
}

bool MediaCheckCache::keep_only(const std::set<std::string>& names) {
    return std::erase_if(entries_, [&](const auto& entry) { return !names.contains(entry.first); }) > 0;
}

std::string MediaCheckCache::text() const {
    json files = json::object();
    for (const auto& [name, entry] : entries_) files[name] = to_json(entry.stamp, entry.result);
    return json{{"version", kFormatVersion}, {"files", std::move(files)}}.dump(2, ' ', false,
                                                                               json::error_handler_t::replace) +
           "\n";
}

Status MediaCheckCache::save(const std::string& path) const { return atomic_write_file(path, text()); }

}  // namespace tessivo
