#include "modules/module_loader.h"

#include <cstring>
#include <optional>

#include "modules/build_stamp.h"

namespace tessivo {
namespace {

Result<const modules::ModuleTable*> find_and_check(const modules::Module& module) {
    auto table = find_module_table(module);
    if (!table) return table.error();
    if (auto checked = check_module_table(module, *table.value(), TESSIVO_BUILD_STAMP); !checked) {
        return checked.error();
    }
    return table;
}

}  // namespace

struct ModuleLoader::Slot {
    std::once_flag once;
    std::optional<Result<const modules::ModuleTable*>> loaded;
};

ModuleLoader::ModuleLoader() = default;
ModuleLoader::~ModuleLoader() = default;

ModuleLoader::Slot& ModuleLoader::slot_of(const modules::Module& module) {
    const std::lock_guard lock(mutex_);
    auto& slot = slots_[module.table_symbol];
    if (!slot) slot = std::make_unique<Slot>();
    return *slot;
}

Result<const modules::ModuleTable*> ModuleLoader::load(const modules::Module& module) {
    Slot& slot = slot_of(module);
    std::call_once(slot.once, [&] { slot.loaded = find_and_check(module); });
    return *slot.loaded;
}

Result<const modules::ModuleTable*> load_module(const modules::Module& module) {
    static ModuleLoader loader;
    return loader.load(module);
}

Status check_module_table(const modules::Module& module, const modules::ModuleTable& table,
                          const char* expected_stamp) {
    const std::string failed = std::string("Failed to load ") + module.file;
    if (table.version != modules::kTableVersion) {
        return Error::make(failed, "its entry table has layout " + std::to_string(table.version) +
                                       ", this kiosk reads " + std::to_string(modules::kTableVersion));
    }
    const char* stamp = table.build_stamp ? table.build_stamp : "";
    if (std::strcmp(stamp, expected_stamp) != 0) {
        return Error::make(failed, std::string("it comes from another build (") + stamp + ") than the kiosk (" +
                                       expected_stamp + "); install the modules built with this executable");
    }
    return {};
}

}  // namespace tessivo
