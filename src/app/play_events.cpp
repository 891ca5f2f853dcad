#include "app/play_events.h"

#include <chrono>
#include <utility>

#include "os/utf8_path.h"

namespace tessivo {
namespace {

// Drops the folders but keeps the extension: videos/intro.mp4 becomes intro.mp4.
std::string file_name_of(const std::string& path) { return utf8_of(path_from_utf8(path).filename()); }

std::optional<std::string> tag_or_none(const std::string& tag) {
    return tag.empty() ? std::nullopt : std::optional<std::string>(tag);
}

void log_record(KioskApp& app, PlayLogRecord record) {
    if (app.play_log) app.play_log->record(std::move(record));
}

void log_played(KioskApp& app, const PendingScan& scan, const std::string& tag, const std::string& video_path,
                std::optional<Instant> shown) {
    std::optional<Millis> latency;
    if (scan.entered && shown) latency = std::chrono::duration_cast<Millis>(saturating_elapsed(*scan.entered, *shown));
    app.metrics->count_scan(scan.outcome, app.effects.now());
    log_record(app, ScanRecord{scan.at, tag, file_name_of(video_path), scan.outcome, latency, scan.gain_db});
}

}  // namespace

void note_scan(KioskApp& app, const PendingScan& scan, const std::string& tag, std::optional<std::string> video,
               ScanOutcome outcome) {
    app.metrics->count_scan(outcome, app.effects.now());
    log_record(app, ScanRecord{scan.at, tag, std::move(video), outcome, std::nullopt});
}

void note_play_error(KioskApp& app) { app.metrics->count_play_error(); }

void note_play_started(KioskApp& app, const std::string& video_path) {
    app.metrics->count_play(file_name_of(video_path));
}

void note_frame_shown(KioskApp& app, Instant shown) {
    auto* playing = std::get_if<PlayingState>(&app.state);
    // Later frames of the same video, and videos started without a scan, stop here.
    if (!playing || !playing->scan) return;
    log_played(app, *playing->scan, playing->tag, playing->video_path, shown);
    playing->scan.reset();
}

void note_video_end(KioskApp& app, EndReason reason) {
    if (auto* opening = std::get_if<OpeningState>(&app.state)) {
        // Stopped before its first picture: the scan played nothing for 0 s.
        if (!opening->scan) return;
        log_played(app, *opening->scan, opening->tag, opening->video_path, std::nullopt);
        log_record(app, VideoEndRecord{app.wall_now(), opening->tag, file_name_of(opening->video_path), reason, 0.0});
        opening->scan.reset();
        return;
    }
    auto* playing = std::get_if<PlayingState>(&app.state);
    if (!playing || playing->end_logged) return;
    if (playing->scan) {
        log_played(app, *playing->scan, playing->tag, playing->video_path, std::nullopt);
        playing->scan.reset();
    }
    const double seconds =
        std::chrono::duration<double>(saturating_elapsed(playing->started, app.effects.now())).count();
    log_record(app, VideoEndRecord{app.wall_now(), tag_or_none(playing->tag), file_name_of(playing->video_path), reason,
                                   seconds});
    playing->end_logged = true;
}

}  // namespace tessivo
