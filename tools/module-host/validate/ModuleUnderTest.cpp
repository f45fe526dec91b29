#include "ModuleUnderTest.h"

#include "ProcessState.h"

namespace module_host::validate
{
LoadedModule::LoadedModule(const std::string& fullPath, ModuleCalls& calls)
    : ModuleLibrary(fullPath, KeepFailure, &calls.gate())
{
    if (loaded())
        noteModuleLoaded(nativeHandle());
}
} // namespace module_host::validate
