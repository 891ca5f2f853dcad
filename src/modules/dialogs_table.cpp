// The table of the dialogs module: the GTK file and folder dialogs.
#include "dialogs/dialogs_gtk.h"
#include "modules/build_stamp.h"
#include "modules/module_table.h"

extern "C" const tessivo::modules::ModuleTable tessivo_dialogs_module_table{
    .version = tessivo::modules::kTableVersion,
    .build_stamp = TESSIVO_BUILD_STAMP,
    .choose_image_file = tessivo::choose_image_file_gtk,
    .choose_folder = tessivo::choose_folder_gtk,
    .cancel_dialogs = tessivo::cancel_dialogs_gtk,
};
