// Windows: not watched yet (ReadDirectoryChangesW would be the way); files
// changed by other programs take effect at the next start there.
#include "platform/folder_watcher.h"

namespace tessivo {

Result<std::unique_ptr<FolderWatcher>> start_folder_watcher(FolderWatcher::Changed) {
    return Error::make("Failed to watch folders", "not available on Windows");
}

}  // namespace tessivo
