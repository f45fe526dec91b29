/*
 * Loads the library through the gate of ModuleCalls and, if that worked, passes its native handle
 * on to noteModuleLoaded.
 */
#include "ModuleUnderTest.h"

#include "ProcessState.h"

namespace module_host::validate
{
LibraryUnderTest::LibraryUnderTest(const std::string& fullPath, ModuleCalls& calls)
    : ModuleLibrary(fullPath, KeepFailure, &calls.gate())
{
    if (loaded())
        noteModuleLoaded(nativeHandle());
}
} // namespace module_host::validate
