#include "app/status_rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tessivo {
namespace {

std::string loudness_text(const MediaCheck& check) {
    if (!check.has_sound) return "no loudness";
    if (!check.loudness_measured) return "loudness not measured";
    if (!check.loudness || !std::isfinite(check.loudness->integrated_lufs)) return "silent";
    return fmt::format("{:.1f} LUFS, peak {:.1f} dBTP", check.loudness->integrated_lufs,
                       check.loudness->true_peak_dbtp);
}

std::string sound_text(const MediaCheck& check) {
    if (check.has_sound) return "sound " + check.sound_codec;
    if (!check.sound_codec.empty())
        return "sound " + check.sound_codec + " not played" + (check.sound_note.empty() ? "" : ": " + check.sound_note);
    return "no sound";
}

std::string video_row(const std::string& name, const MediaCheck& check, const MediaChecker& checker) {
    std::string row = fmt::format("{}  {}  {}x{}  {}  {}  {}", name, duration_text(check.duration_seconds), check.width,
                                  check.height, check.video_codec, sound_text(check), loudness_text(check));
    if (checker.normalizing()) row += fmt::format("  gain {:+.1f} dB", checker.gain_for(name));
    return row;
}

void add_videos(std::vector<StatusRow>& rows, const KioskApp& app, const StatusState& status,
                std::map<std::string, const MediaCheck*>& unplayable, std::vector<MediaCheck>& results) {
    const MediaChecker* checker = app.media_check.get();
    MediaCheck unknown;
    unknown.conclusive = false;             // not checked yet
    results.reserve(status.videos.size());  // `unplayable` points into it
    for (const std::string& name : status.videos)
        results.push_back(checker ? checker->result_for(name).value_or(unknown) : unknown);
    size_t checked = 0;
    for (const MediaCheck& r : results) checked += r.conclusive ? 1 : 0;
    rows.push_back({StatusRowKind::Heading, fmt::format("Videos: {} in {}, {} checked", status.videos.size(),
                                                        app.config.video_directory, checked)});
    if (status.videos.empty()) rows.push_back({StatusRowKind::Muted, "No videos in the folder"});
    for (size_t i = 0; i < status.videos.size(); ++i) {
        const std::string& name = status.videos[i];
        const MediaCheck& r = results[i];
        if (!r.conclusive) {
            rows.push_back({StatusRowKind::Muted, name + "  not checked yet"});
        } else if (!r.playable) {
            unplayable[name] = &r;
            rows.push_back({StatusRowKind::Problem, name + "  will not play: " + r.reason});
        } else {
            rows.push_back({StatusRowKind::Plain, video_row(name, r, *checker)});
        }
    }
}

void add_tags(std::vector<StatusRow>& rows, const StatusState& status,
              const std::map<std::string, const MediaCheck*>& unplayable) {
    rows.push_back({StatusRowKind::Heading, fmt::format("Tags: {}", status.mappings.size())});
    size_t problems = 0;
    for (const auto& [tag, video] : status.mappings) {
        if (const auto bad = unplayable.find(video); bad != unplayable.end()) {
            rows.push_back(
                {StatusRowKind::Problem, fmt::format("{} -> {}: will not play: {}", tag, video, bad->second->reason)});
            ++problems;
        } else if (std::find(status.videos.begin(), status.videos.end(), video) == status.videos.end()) {
            rows.push_back({StatusRowKind::Problem, fmt::format("{} -> {}: file missing", tag, video)});
            ++problems;
        }
    }
    if (problems == 0) rows.push_back({StatusRowKind::Plain, "Every tag maps to a file that plays"});
}

std::string update_text(const std::optional<UpdateCheckOutcome>& outcome) {
    if (!outcome) return "Update check: not finished";
    if (const auto* available = std::get_if<UpdateCheckOutcome::Available>(&outcome->v))
        return "Update check: version " + available->info.latest_version + " is available";
    if (const auto* failed = std::get_if<UpdateCheckOutcome::Failed>(&outcome->v))
        return "Update check: failed: " + failed->message;
    return "Update check: up to date";
}

}  // namespace

std::string duration_text(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) return "0:00.0";
    const auto tenths = static_cast<int64_t>(std::llround(seconds * 10.0));
    const int64_t h = tenths / 36000, m = tenths / 600 % 60, s = tenths / 10 % 60, t = tenths % 10;
    if (h > 0) return fmt::format("{}:{:02}:{:02}", h, m, s);
    return fmt::format("{}:{:02}.{}", m, s, t);
}

std::vector<StatusRow> status_rows(const KioskApp& app, const StatusState& status) {
    std::vector<StatusRow> rows;
    std::map<std::string, const MediaCheck*> unplayable;
    std::vector<MediaCheck> results;
    add_videos(rows, app, status, unplayable, results);
    add_tags(rows, status, unplayable);

    rows.push_back({StatusRowKind::Heading, "Devices and files"});
    const std::string in_use = app.player.audio_device_in_use();
    const std::string& asked = app.exhibit.sound.device;
    rows.push_back(
        {StatusRowKind::Plain, "Sound device: " + (in_use.empty() ? std::string("none open") : in_use) +
                                   (asked.empty() ? " (asked for the default)" : " (asked for \"" + asked + "\")")});
    rows.push_back(
        {StatusRowKind::Plain,
         "Reader: " + (app.reader_device.empty() ? std::string("keys through the window") : app.reader_device)});
    const SoundSettings& sound = app.exhibit.sound;
    rows.push_back({StatusRowKind::Plain, fmt::format("Exhibit file: {}: {}", app.exhibit_path,
                                                      app.exhibit.present ? "in force" : "not used")});
    if (app.exhibit.present) {
        std::string settings = fmt::format("Sound: volume {:.2f}, at most {:.2f}",
                                           sound_volume(app.exhibit, VideoPlayer::kDefaultVolume), sound.max_volume);
        if (sound.normalize)
            settings += fmt::format(", normalized to {:.1f} LUFS, boost at most {:.1f} dB", sound.target_lufs,
                                    sound.max_boost_db);
        rows.push_back({StatusRowKind::Plain, settings});
    }
    rows.push_back({StatusRowKind::Plain, update_text(app.update_outcome)});
    return rows;
}

}  // namespace tessivo
