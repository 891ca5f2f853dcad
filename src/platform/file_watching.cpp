#include "platform/file_watching.h"

#include "common/logging.h"
#include "os/utf8_path.h"
#include "platform/window_shell.h"

namespace tessivo {
namespace {

std::string absolute_of(const std::string& path) { return utf8_of(normal_absolute_path(path)); }
// Made absolute first, because a bare file name has an empty parent path.
std::string folder_of(const std::string& file) { return utf8_of(normal_absolute_path(file).parent_path()); }

}  // namespace

std::unique_ptr<FileWatching> FileWatching::start(KioskApp& app, const std::string& exhibit_path,
                                                  bool exhibit_required) {
    const std::string& mapping_path = app.mapping_store->path();
    app.known_files->remember_file(app.config_path);
    app.known_files->remember_file(mapping_path);
    auto reloader = std::make_shared<FileReloader>(app.config_path, mapping_path, app.config.video_directory,
                                                   app.known_files, exhibit_path, exhibit_required, &wake_window_shell);
    auto watcher = start_folder_watcher([reloader](const std::string& path) { reloader->changed(path); });
    if (!watcher) {
        logs::core().warn("Files changed by other programs take effect at the next start: {} ({})",
                          watcher.error().message, watcher.error().cause);
        return nullptr;
    }
    app.file_reloader = std::move(reloader);
    std::unique_ptr<FileWatching> watching(new FileWatching(std::move(watcher.value()), folder_of(app.config_path),
                                                            folder_of(mapping_path), folder_of(exhibit_path)));
    watching->watch(app.config.video_directory);
    return watching;
}

FileWatching::FileWatching(std::unique_ptr<FolderWatcher> watcher, std::string config_folder,
                           std::string mapping_folder, std::string exhibit_folder)
    : watcher_(std::move(watcher)),
      config_folder_(std::move(config_folder)),
      mapping_folder_(std::move(mapping_folder)),
      exhibit_folder_(std::move(exhibit_folder)) {}

void FileWatching::follow(const KioskApp& app) {
    if (app.config.video_directory != video_directory_) watch(app.config.video_directory);
}

void FileWatching::watch(const std::string& video_directory) {
    video_directory_ = video_directory;
    watcher_->watch({config_folder_, mapping_folder_, absolute_of(video_directory), exhibit_folder_});
}

}  // namespace tessivo
