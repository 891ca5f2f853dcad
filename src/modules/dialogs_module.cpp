// Entry points of tessivo-dialogs.so: the GTK file and folder dialogs.
#include "modules/module_entries.h"
#include "platform/dialogs_gtk.h"

std::optional<std::string> tessivo_choose_image_file() { return tessivo::choose_image_file_gtk(); }

std::optional<std::string> tessivo_choose_folder(const std::string& start) { return tessivo::choose_folder_gtk(start); }
