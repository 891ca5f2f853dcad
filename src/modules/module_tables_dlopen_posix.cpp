// The modules as shared objects beside the executable (POSIX dlopen).
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "modules/module_loader.h"

namespace tessivo {

Result<const modules::ModuleTable*> find_module_table(const modules::Module& module) {
    const std::string failed = std::string("Failed to load ") + module.file;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Error::make(failed, "cannot find the executable: " + error.message());
    const auto path = exe.parent_path() / module.file;
    // Local: the module's own dependencies must not interpose on the executable's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return Error::make(failed, dlerror());
    void* table = dlsym(handle, module.table_symbol);
    if (!table) return Error::make(failed, dlerror());
    return static_cast<const modules::ModuleTable*>(table);
}

}  // namespace tessivo
