#pragma once
// The system's file and folder dialogs (GTK 3), modal and synchronous on the
// UI thread. GTK is initialised on first use; when it cannot be, the dialogs
// report nothing chosen. Built into tessivo-dialogs.so; the kiosk reaches
// them through native_dialogs.h.
#include <optional>
#include <string>

namespace tessivo {

// One image file ("Images": png, jpg, jpeg, gif, bmp). The filter only narrows
// the view: a typed path of another type comes back as well. None when
// cancelled (Escape included) or when no dialog can be shown.
std::optional<std::string> choose_image_file_gtk();

// A folder, starting at `start` when it names an existing folder.
std::optional<std::string> choose_folder_gtk(const std::string& start);

// Any thread: the open dialog ends as cancelled, and later ones do not open.
void cancel_dialogs_gtk();

}  // namespace tessivo
