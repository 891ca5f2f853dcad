// The modules linked into the executable: their tables are found directly.
#include <string_view>

#include "modules/module_loader.h"

namespace tessivo {

Result<const modules::ModuleTable*> find_module_table(const modules::Module& module) {
    const std::string_view symbol = module.table_symbol;
    if (symbol == modules::kPlayer.table_symbol) return &tessivo_player_module_table;
    if (symbol == modules::kDialogs.table_symbol) return &tessivo_dialogs_module_table;
    if (symbol == modules::kHttps.table_symbol) return &tessivo_https_module_table;
    return Error::make(std::string("Failed to load ") + module.file, "not linked into this kiosk");
}

}  // namespace tessivo
