#include "app/file_reloader.h"

#include "app/admin_navigation.h"
#include "common/logging.h"
#include "config/tag_mapping_store.h"
#include "config/text_file.h"
#include "os/utf8_path.h"
#include "player/video_library.h"

namespace tessivo {
namespace {

// None means the folder could not be listed, which is kept apart from an empty list of videos.
std::optional<std::vector<std::string>> videos_in(const std::string& folder) {
    auto listed = list_videos(folder);
    if (!listed) return std::nullopt;
    return std::move(listed.value());
}

}  // namespace

FileReloader::FileReloader(std::string config_path, std::string mapping_path, std::string video_directory,
                           std::shared_ptr<KnownFileContents> known, std::string exhibit_path, bool exhibit_required,
                           std::function<void()> on_ready)
    : config_path_(std::move(config_path)),
      mapping_path_(std::move(mapping_path)),
      config_(normal_absolute_path(config_path_)),
      mapping_(normal_absolute_path(mapping_path_)),
      exhibit_path_(std::move(exhibit_path)),
      exhibit_(exhibit_path_.empty() ? std::filesystem::path{} : normal_absolute_path(exhibit_path_)),
      exhibit_required_(exhibit_required),
      // As read at start, so that only a change is taken up.
      exhibit_seen_(exhibit_path_.empty()
                        ? std::nullopt
                        : std::optional(version_of(read_exhibit_file(exhibit_path_, exhibit_required_).source))),
      known_(std::move(known)),
      on_ready_(std::move(on_ready)),
      video_directory_(std::move(video_directory)),
      video_folder_(normal_absolute_path(video_directory_)),
      thread_([this] { run(); }) {}

FileReloader::~FileReloader() {
    {
        // Set under the lock so that run() cannot miss it between testing the flag and going to
        // sleep. A reload already under way finishes before the join returns.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void FileReloader::changed(const std::string& path) {
    const std::filesystem::path p = normal_absolute_path(path);
    const std::lock_guard lock(mutex_);
    const Instant now = steady_now();
    // A folder reported as a whole (it appeared again, or too much changed to
    // list) may hold a new version of the file.
    const std::array<bool, kWhichCount> hit{p == config_ || p == config_.parent_path(),
                                            p == mapping_ || p == mapping_.parent_path(),
                                            !exhibit_.empty() && (p == exhibit_ || p == exhibit_.parent_path()),
                                            p == video_folder_ || p.parent_path() == video_folder_};
    bool any = false;
    for (uint8_t which = 0; which < kWhichCount; ++which) {
        if (!hit[which]) continue;
        last_change_[which] = now;  // a change restarts the quiet period
        any = true;
    }
    if (any) wake_.notify_all();
}

void FileReloader::set_video_directory(const std::string& folder) {
    const std::lock_guard lock(mutex_);
    // Called every frame, so the usual case ends here without normalising the path again.
    if (folder == video_directory_) return;
    video_directory_ = folder;
    video_folder_ = normal_absolute_path(folder);
}

Actions FileReloader::take_ready() {
    const std::lock_guard lock(mutex_);
    Actions out;
    out.swap(ready_);
    return out;
}

void FileReloader::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        std::optional<Instant> due;
        for (const auto& at : last_change_) {
            if (at && (!due || *at + kQuietPeriod < *due)) due = *at + kQuietPeriod;
        }
        if (!due) {
            wake_.wait(lock);
            continue;
        }
        if (steady_now() < *due) {
            wake_.wait_until(lock, *due);
            continue;
        }
        const Instant now = steady_now();
        for (uint8_t which = 0; which < kWhichCount; ++which) {
            auto& at = last_change_[which];
            if (!at || now < *at + kQuietPeriod) continue;
            at.reset();
            const std::string folder = video_directory_;
            lock.unlock();
            reload(static_cast<Which>(which), folder);
            if (on_ready_) on_ready_();
            lock.lock();
        }
    }
}

void FileReloader::reload(Which which, const std::string& video_directory) {
    switch (which) {
        case ConfigFile: return reload_config();
        case MappingFile: return reload_mapping();
        case ExhibitFile: return reload_exhibit();
        case VideoFolder: {
            Action listed = Action::VideoFolderChanged{video_directory, videos_in(video_directory)};
            const std::lock_guard lock(mutex_);
            ready_.push_back(std::move(listed));
            return;
        }
        case kWhichCount: return;
    }
}

// Filters out text that needs no action: unreadable, already known, or refused before. The caller
// gets just new content, still unparsed.
std::optional<std::string> FileReloader::read_changed(const std::string& path, Which which) {
    auto text = read_text_file(path);
    if (!text) {
        const Error error = Error::make("Failed to read " + path, text.error().message);
        // There is no content to identify here, so the error message stands in for it: the same
        // read error is logged once, a different one again.
        refuse(which, version_of(text.error().message), error);
        return std::nullopt;
    }
    const FileVersion version = version_of(*text);
    if (known_->is_known(path, version)) {  // the kiosk's own save, or no change
        // A return to known content ends the refusal, so the same bad content appearing later is
        // logged anew.
        refused_[which].reset();
        return std::nullopt;
    }
    if (refused_[which] == version) return std::nullopt;  // logged already
    return std::move(text.value());
}

void FileReloader::refuse(Which which, FileVersion version, const Error& error) {
    if (refused_[which] == version) return;
    refused_[which] = version;
    logs::core().error("{}: {}; keeping what is in use", error.message, error.cause);
}

void FileReloader::reload_config() {
    const uint64_t own_saves_before = known_->own_saves_written(config_path_);  // before the read, not after
    auto text = read_changed(config_path_, ConfigFile);
    if (!text) return;
    const FileVersion version = version_of(*text);
    auto config = parse_config(*text);
    if (!config) {
        return refuse(ConfigFile, version,
                      Error::make("Failed to parse config file: " + config_path_, config.error().message));
    }
    refused_[ConfigFile].reset();
    auto videos = videos_in(config->video_directory);
    Action changed = Action::ConfigFileChanged{std::move(config.value()), version, std::move(videos), own_saves_before};
    const std::lock_guard lock(mutex_);
    ready_.push_back(std::move(changed));
}

void FileReloader::reload_mapping() {
    const uint64_t own_saves_before = known_->own_saves_written(mapping_path_);  // before the read, not after
    auto text = read_changed(mapping_path_, MappingFile);
    if (!text) return;
    const FileVersion version = version_of(*text);
    auto table = parse_mappings(*text);
    if (!table) {
        return refuse(MappingFile, version,
                      Error::make("Failed to parse mapping file: " + mapping_path_, table.error().message));
    }
    refused_[MappingFile].reset();
    // The Manage list's order, made here rather than in the frame.
    auto sorted = std::make_shared<std::vector<std::pair<std::string, std::string>>>(table->begin(), table->end());
    sort_mappings(*sorted);
    Action changed = Action::MappingFileChanged{
        std::make_shared<std::unordered_map<std::string, std::string>>(std::move(table.value())), std::move(sorted),
        version, own_saves_before};
    const std::lock_guard lock(mutex_);
    ready_.push_back(std::move(changed));
}

// Unlike the other files, one that went or broke turns its features off: the
// file says what is on, and nothing else does.
void FileReloader::reload_exhibit() {
    ExhibitReading reading = read_exhibit_file(exhibit_path_, exhibit_required_);
    const FileVersion seen = version_of(reading.source);
    if (exhibit_seen_ == seen) return;  // no change since the last reading
    exhibit_seen_ = seen;
    if (reading.error) {
        logs::core().error("{}: {}; its settings are off", reading.error->message, reading.error->cause);
    } else {
        for (const std::string& warning : reading.warnings)
            logs::core().warn("Exhibit file {}: {}", exhibit_path_, warning);
        if (reading.settings.present)
            logs::core().info("Exhibit file {} was changed; reloaded", exhibit_path_);
        else
            logs::core().info("Exhibit file {} is gone; its settings are off", exhibit_path_);
    }
    Action changed = Action::ExhibitFileChanged{std::move(reading.settings)};
    const std::lock_guard lock(mutex_);
    ready_.push_back(std::move(changed));
}

}  // namespace tessivo
