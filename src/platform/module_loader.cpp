#include "platform/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace tessivo {

Result<void*> load_module_entry(const char* file, const char* entry) {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return Error::make(std::string("Failed to load ") + file, "cannot find the executable: " + error.message());
    const auto path = exe.parent_path() / file;
    // Local: the module's own dependencies must not interpose on ours.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return Error::make(std::string("Failed to load ") + file, dlerror());
    void* symbol = dlsym(handle, entry);
    if (!symbol) return Error::make(std::string("Failed to load ") + file, dlerror());
    return symbol;
}

}  // namespace tessivo
