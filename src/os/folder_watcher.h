#pragma once
// Tells when entries of some folders change: created, written, renamed in or
// out, deleted. Watching the folder rather than the file also sees a file
// replaced by a rename. One implementation per system.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace tessivo {

class FolderWatcher {
public:
    // Runs on the watcher's own thread: the changed entry's path (the folder
    // as given, a separator and the name), or the folder's own path when the
    // folder itself appeared, went or moved.
    using Changed = std::function<void(const std::string& path)>;

    virtual ~FolderWatcher() = default;
    // Watches exactly these folders from now on. One that does not exist (yet)
    // is looked for every few seconds and reported once it is there.
    virtual void watch(const std::vector<std::string>& folders) = 0;
};

// Fails when the system offers no way to watch folders.
Result<std::unique_ptr<FolderWatcher>> start_folder_watcher(FolderWatcher::Changed changed);

}  // namespace tessivo
