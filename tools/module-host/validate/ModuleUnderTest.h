#pragma once

// The module as the checks reach it: the host kit's library, factory and GUI
// objects, each keeping a failure for the checks to judge rather than
// throwing, and each call going through ModuleCalls (the hook of their gate).

#include <cstdint>
#include <string>

#include "HostKit.h"
#include "ModuleCalls.h"
#include <mpsdk/host/GuiObject.h>
#include <mpsdk/host/ModuleFactory.h>
#include <mpsdk/host/ModuleLibrary.h>

namespace module_host::validate
{
// The library; its static initialisation is the first call made, and where
// it lies in memory is noted for the process watch.
class LibraryUnderTest final : public ModuleLibrary
{
public:
    LibraryUnderTest(const std::string& fullPath, ModuleCalls& calls);
};

// The factory from MP_GetFactory with the references the host holds on it
// (GUI objects: of either generation, Generation::None for neither).
using FactoryUnderTest = ModuleFactory;
using GuiUnderTest = GuiObject;

// The factory of a loaded module; throws HostError when MP_GetFactory
// answers none.
inline std::unique_ptr<FactoryUnderTest> factoryOf(LibraryUnderTest& module, ModuleCalls& calls)
{
    return std::make_unique<FactoryUnderTest>(module.factoryEntry(), FactoryUnderTest::KeepFailure, &calls.gate());
}

// Takes over the creator's reference on created.
inline std::unique_ptr<GuiUnderTest> guiOf(gmpi::IMpUnknown* created, ModuleCalls& calls)
{
    return std::make_unique<GuiUnderTest>(created, GuiUnderTest::KeepFailure, &calls.gate());
}

// "u"Orvik-Text File"" style text for traces.
inline std::string quoted16(const std::u16string& text)
{
    return quotedClassId(text);
}
} // namespace module_host::validate
