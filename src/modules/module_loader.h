#pragma once
// Reaches the kiosk's modules (modules/module_table.h). A module is loaded
// the first time anyone asks for it, from whichever thread; a second caller
// meanwhile waits for that load, and every later call returns its outcome.
// Loaded modules are never closed: views and threads they made may outlive
// any caller.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.h"
#include "modules/module_table.h"

namespace tessivo {

// The modules loaded so far, each once, and the outcome of each load.
class ModuleLoader {
public:
    ModuleLoader();
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // The module's table, checked to come from this build. Errors:
    // "Failed to load {file}" with the loader's reason as the cause.
    Result<const modules::ModuleTable*> load(const modules::Module& module);

private:
    struct Slot;
    Slot& slot_of(const modules::Module& module);

    std::mutex mutex_;
    // A slot never moves once made: a load runs in it without the lock.
    std::map<std::string, std::unique_ptr<Slot>> slots_;
};

// load() of the process's loader: the modules are the process's, never
// closed, so the kiosk has one loader for every caller.
Result<const modules::ModuleTable*> load_module(const modules::Module& module);

// Whether `table` comes from this build: same layout version and build stamp.
Status check_module_table(const modules::Module& module, const modules::ModuleTable& table, const char* expected_stamp);

// Finds the module's table, unchecked: from its shared object beside the
// executable, or where the build links the modules in, directly. One
// implementation per kind of build.
Result<const modules::ModuleTable*> find_module_table(const modules::Module& module);

}  // namespace tessivo
