#pragma once
// Watches the folders of the kiosk's two files and its video folder while it
// runs, and hands what changes to the app's FileReloader, so that files
// other programs change take effect without a restart.
#include <memory>
#include <string>

#include "app/kiosk_app.h"
#include "os/folder_watcher.h"

namespace tessivo {

class FileWatching {
public:
    // Gives `app` its reloader. Null when the system cannot watch folders
    // (logged): changes then take effect at the next start. The exhibit file
    // is followed whether or not it was there at start.
    static std::unique_ptr<FileWatching> start(KioskApp& app, const std::string& exhibit_path, bool exhibit_required);
    // Every frame: a new video folder is watched from then on.
    void follow(const KioskApp& app);

private:
    FileWatching(std::unique_ptr<FolderWatcher> watcher, std::string config_folder, std::string mapping_folder,
                 std::string exhibit_folder);
    void watch(const std::string& video_directory);

    std::unique_ptr<FolderWatcher> watcher_;
    std::string config_folder_;
    std::string mapping_folder_;
    std::string exhibit_folder_;
    std::string video_directory_;  // as configured, last watched
};

}  // namespace tessivo
